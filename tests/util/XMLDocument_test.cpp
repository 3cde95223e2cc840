/*
 * Checks an XML document class that parses a text into an index of elements and moves a current
 * position through it. FindElement searches forward among siblings, EnterChildren and
 * LeaveChildren change the level, and the getters read the element at the position. Broken markup
 * does not stop the parse: SetDocumentText returns false, GetResult lists what was met, and the
 * elements that were recognised can still be visited. Edits work at the same position and must
 * keep text and index in step, and file mode adds decoding on reading and encoding on writing.
 */
#include "util/XMLDocument.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The search starts from the top, so the answer does not depend on where the caller stood. The
// position is left on the last element found, and callers go on to read its attributes. The marker
// text keeps a missing element apart from one with empty text.
QString Text(CXMLDocument &doc, const QString &path)
{
    // Finds each name of a slash-separated list in turn, one level deeper each time.
    doc.ResetPos();
    const QStringList names = path.split(u'/');
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!doc.FindElement(names[i]))
            return QStringLiteral("<not found>");
        // The last name is not entered, because GetElementText needs that element to stay the
        // current one.
        if (i + 1 < names.size())
            doc.EnterChildren();
    }
    return doc.GetElementText();
}

TEST(XMLDocument, NavigatesChildrenAndTexts)
{
    CXMLDocument doc;
    EXPECT_TRUE(doc.SetDocumentText(QStringLiteral("<a><b>x</b></a>")));
    EXPECT_TRUE(doc.GetResult().isEmpty());
    ASSERT_TRUE(doc.FindElement(QStringLiteral("a")));
    EXPECT_EQ(doc.GetElementText(), QString()) << "an element with child elements has no text";
    ASSERT_TRUE(doc.EnterChildren());
    ASSERT_TRUE(doc.FindElement(QStringLiteral("b")));
    EXPECT_EQ(doc.GetElementText(), QStringLiteral("x"));
    // The search goes on behind the current element, so the only b is not found twice. The failed
    // search does not lose the level, and LeaveChildren still returns to a.
    EXPECT_FALSE(doc.FindElement(QStringLiteral("b")));
    ASSERT_TRUE(doc.LeaveChildren());
    EXPECT_EQ(doc.GetTagName(), QStringLiteral("a"));
    EXPECT_FALSE(doc.LeaveChildren());
}

TEST(XMLDocument, ElementTextTable)
{
    struct Case
    {
        const char16_t *xml;
        const char16_t *text;
    };
    const Case cases[] = {
        {u"<a>&amp;&#65;&#x42;&lt;</a>", u"&AB<"},
        {u"<a>&#X43;&eacute;&Eacute;&apos;</a>", u"C\u00e9\u00c9'"},
        {u"<a>&#x1F600;</a>", u"\U0001F600"},
        {u"<a> x <!--c--> <![CDATA[<y>]]></a>", u" x <y>"},
        {u"<a>&nosuch; &amp &#; &#0;</a>", u"&nosuch; &amp &#; &#0;"},
        {u"<a>&EACUTE;</a>", u"&EACUTE;"},
        {u"<a>&#x110000;&#99999999;&#xD800;</a>", u"\uFFFD\uFFFD\uFFFD"},
        {u"<a>&#65abc;</a>", u"A"},
        {u"<a>a>b</a>", u"a>b"},
        {u"<a>x<?pi?>y</a>", u"xy"},
        {u"<a>  </a>", u"  "},
    };
    // References that are unknown, lack the semicolon or have no usable number stay as typed.
    // Numbers beyond U+10FFFF and surrogates become U+FFFD, and "&#65abc;" is read up to its last
    // digit, as 65. Entity names are case-sensitive. The blank between the comment and the CDATA
    // section is dropped, yet an element holding nothing but blanks keeps them.
    for (const Case &c : cases) {
        CXMLDocument doc;
        const QString xml = QString::fromUtf16(c.xml);
        doc.SetDocumentText(xml);
        EXPECT_EQ(Text(doc, QStringLiteral("a")), QString::fromUtf16(c.text)) << xml.toStdString();
    }
}

TEST(XMLDocument, ResultsAndWellFormedTable)
{
    struct Case
    {
        const char16_t *xml;
        bool wellFormed;
        const char16_t *result;
    };
    // Offsets count characters from the start of the text. For an unended tag, offset2 tells where
    // that was noticed: in "<a><b>x</a>" the end tag starts at 7 and offset2 is 8, its slash. When
    // the text runs out it is the length, as 3 + 8 = 11 for "<a><b x=y/>". There the unended a
    // also gives up its child, so b ends up beside it and is reported as a second root.
    const Case cases[] = {
        {u"", false, u""},
        {u"   \r\n", false, u"<no_root_element/>"},
        {u"<a/><b/>", false, u"<root_has_sibling/>"},
        {u"<a>x</b></a>", false, u"<lone_end_tag tagname=\"b\" offset=\"4\"/>"},
        {u"<a><c/>x   </b></a>", false, u"<lone_end_tag tagname=\"b\" offset=\"11\"/>"},
        {u"<a><b>x</a>", false, u"<unended_start_tag tagname=\"b\" offset=\"3\" offset2=\"8\"/>"},
        {u"<a><b x=y/>", false,
         u"<unended_start_tag tagname=\"b\" offset=\"3\" offset2=\"11\"/>"
         u"<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"11\"/><root_has_sibling/>"},
        {u"<a>< b</a>", false, u"<first_tag_syntax offset=\"3\"/>"},
        {u"<a><!-x></a>", false, u"<comment_tag_syntax offset=\"3\"/>"},
        {u"<a><![x></a>", false, u"<cdata_section_syntax offset=\"3\"/>"},
        {u"<a><!x></a>", false, u"<exclamation_tag_syntax offset=\"3\"/>"},
        {u"<!DOCTYPE a [<!x>]><a/>", false, u"<doctype_tag_syntax offset=\"0\"/>"},
        {u"<a><!-- open", false,
         u"<unterminated_tag_syntax type=\"comment\" offset=\"3\"/>"
         u"<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"12\"/>"},
        {u"<a x=\"1>", false,
         u"<unterminated_tag_syntax type=\"start_tag\" offset=\"0\"/><no_root_element/>"},
        {u"<a></a", false,
         u"<unterminated_tag_syntax type=\"end_tag\" offset=\"3\"/>"
         u"<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"6\"/>"},
        {u"<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"x>y\"><!-- c -->]><a/>", true, u""},
        {u"<a><!----></a>", true, u""},
        {u"<a><!--></a>", true, u""},
    };
    // An empty result does not by itself mean well-formed: the empty text gives no result and
    // still returns false. The results are compared whole, so their order and their number count
    // too.
    for (const Case &c : cases) {
        CXMLDocument doc;
        const QString xml = QString::fromUtf16(c.xml);
        EXPECT_EQ(doc.SetDocumentText(xml), c.wellFormed) << xml.toStdString();
        EXPECT_EQ(doc.GetResult().toStdString(), QString::fromUtf16(c.result).toStdString())
            << xml.toStdString();
    }
}

TEST(XMLDocument, LoneEndTagAtTwelve)
{
    CXMLDocument doc;
    EXPECT_FALSE(doc.SetDocumentText(QStringLiteral("<a>01234567 </b></a>")));
    // The start tag takes 3 characters and the text 9, which puts the lone end tag at 12.
    EXPECT_EQ(doc.GetResult().toStdString(), "<lone_end_tag tagname=\"b\" offset=\"12\"/>");
    // a still closes normally and keeps its text.
    EXPECT_EQ(Text(doc, QStringLiteral("a")), QStringLiteral("01234567 "));
}

TEST(XMLDocument, UnendedChildIsStillFound)
{
    CXMLDocument doc;
    EXPECT_FALSE(doc.SetDocumentText(QStringLiteral("<a><b>x<c>y</c></a>")));
    ASSERT_TRUE(doc.FindElement(QStringLiteral("a")));
    ASSERT_TRUE(doc.EnterChildren());
    ASSERT_TRUE(doc.FindElement(QStringLiteral("b")));
    // The "x" behind b's start tag is not credited to b, since without an end tag nothing tells
    // where its content stops.
    EXPECT_EQ(doc.GetElementText(), QString()) << "an unended element has no content";
    // b's child c became b's following sibling.
    ASSERT_TRUE(doc.FindElement(QStringLiteral("c")));
    EXPECT_EQ(doc.GetElementText(), QStringLiteral("y"));
}

TEST(XMLDocument, TwoRootsAreBothFound)
{
    CXMLDocument doc;
    EXPECT_FALSE(doc.SetDocumentText(QStringLiteral("<a/><b/>")));
    EXPECT_TRUE(doc.FindElement(QStringLiteral("a")));
    EXPECT_TRUE(doc.FindElement(QStringLiteral("b")));
}

TEST(XMLDocument, QuotedGreaterThanAndSlashAfterUnquotedValue)
{
    CXMLDocument doc;
    // A ">" inside quotes does not end the tag, with either kind of quote and with blanks around
    // the equals sign.
    EXPECT_TRUE(doc.SetDocumentText(QStringLiteral("<a x=\"1>2\" y = '>'>text</a>")));
    EXPECT_EQ(Text(doc, QStringLiteral("a")), QStringLiteral("text"));
    EXPECT_EQ(doc.GetAttrib(QStringLiteral("x")), QStringLiteral("1>2"));
    EXPECT_EQ(doc.GetAttrib(QStringLiteral("y")), QStringLiteral(">"));

    // "/>" right after an unquoted value: the slash is part of the value.
    EXPECT_FALSE(doc.SetDocumentText(QStringLiteral("<a x=y/>")));
    // The value is "y/", so the tag is a plain start tag that nothing closes; offset2 is the text
    // length, 8. A closing quote or a blank before the slash makes it an empty element again, as
    // the next two lines show.
    EXPECT_EQ(doc.GetResult(),
              QStringLiteral("<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"8\"/>"));
    EXPECT_TRUE(doc.SetDocumentText(QStringLiteral("<a x=\"y\"/>")));
    EXPECT_TRUE(doc.SetDocumentText(QStringLiteral("<a x=y />")));
}

TEST(XMLDocument, PathsTable)
{
    struct Case
    {
        const char16_t *path;
        bool found;
    };
    // Only the first name is looked up. The b in this document has no children or attributes, yet
    // "b/c/@n" and "b[x]/c" are found, so true says no more than that the path is well written and
    // a b follows. A "]" inside quotes does not close the condition. Paths are relative to the
    // current level, which is why a leading slash fails.
    const Case cases[] = {
        {u"b", true},    {u"b[1]", true},  {u"b[@k='v]']", true}, {u"b/c/@n", true}, {u"b[x]/c", true},
        {u"/b", false},  {u"//b", false},  {u"b c", false},       {u"b=", false},    {u"b]", false},
        {u"b[1", false}, {u"b//c", false}, {u"b/", false},        {u"c", false},     {u"B", false},
    };
    // Each row gets a fresh document, because a search that succeeds moves the position past b and
    // the next row would find nothing.
    for (const Case &c : cases) {
        CXMLDocument doc;
        doc.SetDocumentText(QStringLiteral("<a><x/><b/></a>"));
        doc.FindElement(QStringLiteral("a"));
        doc.EnterChildren();
        const QString path = QString::fromUtf16(c.path);
        EXPECT_EQ(doc.FindElement(path), c.found) << path.toStdString();
    }
    // An empty name finds the next element of any name.
    CXMLDocument doc;
    doc.SetDocumentText(QStringLiteral("<a><x/><b/></a>"));
    doc.FindElement(QString());
    doc.EnterChildren();
    ASSERT_TRUE(doc.FindElement(QString()));
    ASSERT_TRUE(doc.FindElement(QString()));
    EXPECT_EQ(doc.GetTagName(), QStringLiteral("b"));
    // With the ignore-case flag names compare without ASCII case.
    doc.SetDocFlags(CXMLDocument::DOC_IGNORECASE);
    // The flag has to be set before the text is given, as end tags are matched during the parse:
    // here "</b>" must close "<B>".
    doc.SetDocumentText(QStringLiteral("<A><B>1</b></a>"));
    EXPECT_TRUE(doc.IsWellFormed());
    EXPECT_EQ(Text(doc, QStringLiteral("a/b")), QStringLiteral("1"));
}

TEST(XMLDocument, EnteringChildlessElement)
{
    CXMLDocument doc;
    doc.SetDocumentText(QStringLiteral("<r><a/><z/></r>"));
    doc.FindElement(QStringLiteral("r"));
    doc.EnterChildren();
    ASSERT_TRUE(doc.FindElement(QStringLiteral("a")));
    // Entering works without any children and leads to a level with no current element, where
    // searching and entering both fail. Leaving makes a current again, so the next search goes on
    // to z and does not return a once more.
    ASSERT_TRUE(doc.EnterChildren());
    EXPECT_FALSE(doc.FindElement(QString()));
    EXPECT_FALSE(doc.EnterChildren()) << "no current element";
    ASSERT_TRUE(doc.LeaveChildren());
    EXPECT_EQ(doc.GetTagName(), QStringLiteral("a"));
    ASSERT_TRUE(doc.FindElement(QString()));
    EXPECT_EQ(doc.GetTagName(), QStringLiteral("z"));
}

TEST(XMLDocument, SiteListAsTheUpdateCheckReadsIt)
{
    CXMLDocument doc;
    ASSERT_TRUE(doc.SetDocumentText(QStringLiteral(
        "<XML_SITE_LIST>\r\n<SITE_INFO><NAME>One</NAME><DETECTTYPE>1</DETECTTYPE><DOMAIN>one.test</DOMAIN>"
        "<PATTERN></PATTERN></SITE_INFO>\r\n<SITE_INFO><NAME>Two</NAME><PATTERN>/w</PATTERN>"
        "<DOMAIN>two.test</DOMAIN></SITE_INFO></XML_SITE_LIST>")));
    ASSERT_TRUE(doc.FindElement(QStringLiteral("XML_SITE_LIST")));
    ASSERT_TRUE(doc.EnterChildren());
    QStringList seen;
    // The loop relies on LeaveChildren at its end: it makes the site just read current again, and
    // the next search continues with the site after it.
    while (doc.FindElement(QStringLiteral("SITE_INFO"))) {
        ASSERT_TRUE(doc.EnterChildren());
        QString row;
        for (const char *name : {"NAME", "DETECTTYPE", "DOMAIN", "PATTERN"}) {
            // A failed search keeps the position. In the second site DETECTTYPE is missing, and
            // DOMAIN is still found behind NAME. The "-" marks a missing element, while an empty
            // one such as the first PATTERN adds only the separator.
            if (doc.FindElement(QString::fromLatin1(name)))
                row += doc.GetElementText() + u'|';
            else
                row += QStringLiteral("-|");
        }
        seen << row;
        ASSERT_TRUE(doc.LeaveChildren());
    }
    // In the second site PATTERN comes before DOMAIN, so it is not found after DOMAIN.
    EXPECT_EQ(seen, QStringList({QStringLiteral("One|1|one.test||"), QStringLiteral("Two|-|two.test|-|")}));
}

TEST(XMLDocument, HostileLimits)
{
    // Nesting beyond the depth field is refused, not wrapped.
    const int depth = int(CXMLDocument::kMaxDepth) + 10;
    QString deep = QString(QStringLiteral("<a>")).repeated(depth) + QStringLiteral("x")
        + QString(QStringLiteral("</a>")).repeated(depth);
    CXMLDocument doc;
    EXPECT_FALSE(doc.SetDocumentText(deep));
    // Each start tag has 3 characters, so offset 196608 is the tag that follows 65536 accepted
    // ones.
    EXPECT_TRUE(doc.GetResult().startsWith(QStringLiteral("<depth_limit offset=\"196608\"/>")))
        << doc.GetResult().left(200).toStdString();
    // A text this deep could report thousands of tags. The cap is tested before an entry is added,
    // so the last one may run past it, hence the allowance.
    EXPECT_LE(doc.GetResult().size(), CXMLDocument::kMaxResultLength + 200);

    // An end tag longer than its packed field is malformed markup.
    const QString longName(1100, u'n');
    EXPECT_FALSE(doc.SetDocumentText(QStringLiteral("<a>x</") + longName + QStringLiteral("></a>")));
    // The offset is 4, behind "<a>" and "x". The refused end tag does not close anything, and a
    // still ends at its own tag and keeps its text.
    EXPECT_TRUE(
        doc.GetResult().startsWith(QStringLiteral("<tag_length_limit type=\"end_tag\" offset=\"4\"/>")));
    EXPECT_EQ(Text(doc, QStringLiteral("a")), QStringLiteral("x"));

    // A start tag longer than 22 bits.
    const QString attr(int(CXMLDocument::kMaxStartTagLength), u'v');
    // The attribute value alone is as long as the limit, so the tag name and quotes around it push
    // the tag over.
    EXPECT_FALSE(doc.SetDocumentText(QStringLiteral("<r><a x=\"") + attr + QStringLiteral("\">y</a></r>")));
    EXPECT_TRUE(
        doc.GetResult().startsWith(QStringLiteral("<tag_length_limit type=\"start_tag\" offset=\"3\"/>")));

    // Many results stop once the results text passes 999 characters.
    EXPECT_FALSE(doc.SetDocumentText(QStringLiteral("<a>") + QString(QStringLiteral("</b>")).repeated(500)
                                     + QStringLiteral("</a>")));
    EXPECT_GT(doc.GetResult().size(), CXMLDocument::kMaxResultLength);
    // One entry takes about 40 characters, so 500 of them would need some 20000. The text passes
    // the limit by less than one entry, which fits in 60.
    EXPECT_LT(doc.GetResult().size(), CXMLDocument::kMaxResultLength + 60);
}

TEST(XMLDocument, ManyElementsGrowTheIndexAcrossChunks)
{
    QString xml = QStringLiteral("<r>");
    // The count is above 65535, so a 16-bit element index would wrap here. The numbered texts make
    // the last check fail if an element is lost or read from the wrong place.
    for (int i = 0; i < 70000; ++i)
        xml += QStringLiteral("<e>%1</e>").arg(i);
    xml += QStringLiteral("</r>");
    CXMLDocument doc;
    ASSERT_TRUE(doc.SetDocumentText(xml));
    doc.FindElement(QStringLiteral("r"));
    doc.EnterChildren();
    int n = 0;
    QString last;
    while (doc.FindElement(QStringLiteral("e"))) {
        ++n;
        last = doc.GetElementText();
    }
    EXPECT_EQ(n, 70000);
    EXPECT_EQ(last, QStringLiteral("69999"));
}

TEST(XMLDocument, EditingBuildsAWellFormedDocument)
{
    CXMLDocument doc;
    ASSERT_TRUE(doc.AddElem(QStringLiteral("list")));
    // The parent stays current after a child is added. That is why the next children become
    // siblings and the SetAttrib calls below write to list, not to the child added last.
    ASSERT_TRUE(doc.AddChildElem(QStringLiteral("item"), QStringLiteral("a<b & c")));
    ASSERT_TRUE(
        doc.AddChildElem(QStringLiteral("code"), QStringLiteral("x]]>y"), CXMLDocument::ADD_WITHCDATA));
    ASSERT_TRUE(doc.AddChildElem(QStringLiteral("empty"), QString(), CXMLDocument::ADD_WITHXHTMLSPACE));
    ASSERT_TRUE(doc.SetAttrib(QStringLiteral("n"), 42));
    EXPECT_FALSE(doc.SetAttrib(QStringLiteral("bad name"), 1));
    ASSERT_TRUE(doc.SetAttrib(QStringLiteral("q"), QStringLiteral("it's \"x\"")));
    // Setting a name that exists replaces its value in place, so n keeps its position before q.
    // The refused "bad name" leaves no trace in the tag.
    ASSERT_TRUE(doc.SetAttrib(QStringLiteral("n"), 7));
    // "]]>" would end a CDATA section early, so the text is split over two sections, "x]]" and
    // ">y". Reading joins them again.
    EXPECT_EQ(doc.GetDocumentText(),
              QStringLiteral("<list n=\"7\" q=\"it&apos;s &quot;x&quot;\">\r\n<item>a&lt;b &amp; c</item>\r\n"
                             "<code><![CDATA[x]]]]><![CDATA[>y]]></code>\r\n<empty />\r\n</list>\r\n"));
    // The index written by the edits matches a fresh parse of the text.
    EXPECT_EQ(Text(doc, QStringLiteral("list/item")), QStringLiteral("a<b & c"));
    EXPECT_EQ(Text(doc, QStringLiteral("list/code")), QStringLiteral("x]]>y"));
    CXMLDocument copy;
    // A second document parses the text from scratch, which shows that the edited text stands on
    // its own and does not depend on the index the edits built.
    ASSERT_TRUE(copy.SetDocumentText(doc.GetDocumentText()));
    EXPECT_EQ(Text(copy, QStringLiteral("list/code")), QStringLiteral("x]]>y"));

    // A child added to an empty element turns it into a start and end tag.
    doc.ResetPos();
    // The calls to Text moved the position, so it is set again by hand before the edit.
    doc.FindElement(QStringLiteral("list"));
    doc.EnterChildren();
    doc.FindElement(QStringLiteral("empty"));
    ASSERT_TRUE(doc.AddChildElem(QStringLiteral("in"), QStringLiteral("1"), CXMLDocument::ADD_WITHNOLINES));
    EXPECT_TRUE(doc.GetDocumentText().contains(QStringLiteral("<empty><in>1</in></empty>")));
    // The element named empty is still current, so this adds a sibling inside list and not another
    // child.
    ASSERT_TRUE(doc.AddElem(QStringLiteral("after"), QStringLiteral("2")));
    EXPECT_EQ(Text(doc, QStringLiteral("list/empty/in")), QStringLiteral("1"));
    EXPECT_EQ(Text(doc, QStringLiteral("list/after")), QStringLiteral("2"));

    // Removing an element releases its record for reuse.
    doc.ResetPos();
    doc.FindElement(QStringLiteral("list"));
    doc.EnterChildren();
    doc.FindElement(QStringLiteral("item"));
    ASSERT_TRUE(doc.RemoveElem());
    EXPECT_FALSE(doc.GetDocumentText().contains(QStringLiteral("item")));
    // After the removal the position is still inside list, so the new element lands there. With
    // ADD_WITHREFS a reference in the text is kept and not escaped to "&amp;amp;"; reading it
    // gives "&".
    ASSERT_TRUE(
        doc.AddElem(QStringLiteral("late"), QStringLiteral("&amp; kept"), CXMLDocument::ADD_WITHREFS));
    EXPECT_TRUE(doc.GetDocumentText().contains(QStringLiteral("<late>&amp; kept</late>")));
    // The removal and the new element shift the text around this one, so its stored offsets must
    // have moved along.
    EXPECT_EQ(Text(doc, QStringLiteral("list/after")), QStringLiteral("2"));
    ASSERT_TRUE(copy.SetDocumentText(doc.GetDocumentText()));
    EXPECT_EQ(Text(copy, QStringLiteral("list/empty/in")), QStringLiteral("1"));
    EXPECT_EQ(Text(copy, QStringLiteral("list/late")), QStringLiteral("& kept"));
}

TEST(XMLDocument, FileModeReadsEncodingsAndWrites)
{
    QTemporaryDir dir;
    // Returns the full path for use in Open. The file object is destroyed on return, which closes
    // the file and writes out its bytes before anything reads them.
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return dir.filePath(name);
    };
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char16_t *text;
        const char16_t *resultPart;
    };
    // Arrays with zero bytes need an explicit length, because the constructor otherwise stops at
    // the first zero. The 18 bytes of le.xml are a 2-byte mark and 8 characters of 2 bytes. The
    // file be.xml has no mark, and its byte order is recognised all the same.
    const Case cases[] = {
        {"latin1.xml", QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xe9</a>"), u"\u00e9",
         u"<converted_from encoding=\"iso-8859-1\"/>"},
        {"sjis.xml", QByteArray("<?xml version='1.0' encoding='shift_jis'?><a>\x82\xa0</a>"), u"\u3042",
         u"<converted_from encoding=\"shift_jis\"/>"},
        {"meta.html",
         QByteArray(
             "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
             "</head><a>\x80</a></html>"),
         u"\u20ac", u"<converted_from encoding=\"windows-1252\"/>"},
        {"utf8.xml", QByteArray("<a>\xc3\xa9</a>"), u"\u00e9", u"<utf8_detection encoding=\"UTF-8\"/>"},
        {"bad8.xml", QByteArray("<a>\xff</a>"), u"\uFFFD", u"<conversion_loss count=\"1\"/>"},
        {"le.xml", QByteArray("\xff\xfe<\0a\0>\0\xe9\0<\0/\0a\0>\0", 18), u"\u00e9",
         u"<read encoding=\"UTF-16LE\" length=\"18\"/>"},
        {"be.xml", QByteArray("\0<\0?\0x\0m\0l\0?\0>\0<\0a\0>\0\xe9\0<\0/\0a\0>", 30), u"\u00e9",
         u"<endian_swap/>"},
        {"nul.xml", QByteArray("<a>x\0y</a>", 10), u"xy", u"<nulls_removed count=\"1\"/>"},
    };
    for (const Case &c : cases) {
        CXMLDocument doc;
        ASSERT_TRUE(doc.Open(write(QString::fromLatin1(c.name), c.bytes), CXMLDocument::DOC_READFILE))
            << c.name;
        EXPECT_TRUE(doc.GetResult().contains(QString::fromUtf16(c.resultPart)))
            << c.name << " " << doc.GetResult().toStdString();
        EXPECT_FALSE(doc.SetDocumentText(QStringLiteral("<x/>"))) << "refused while a file is open";
        // The refused call above must leave the loaded text alone, since the checks from here on
        // read it.
        doc.FindElement(QStringLiteral("a"));
        // In meta.html the a lies under html, so the search at the top level finds nothing. The
        // tag name is then empty, and the decoded character is looked for in the whole text.
        if (!doc.GetTagName().isEmpty())
            EXPECT_EQ(doc.GetElementText(), QString::fromUtf16(c.text)) << c.name;
        else
            EXPECT_TRUE(doc.GetDocumentText().contains(QString::fromUtf16(c.text))) << c.name;
        EXPECT_TRUE(doc.Close());
    }

    CXMLDocument missing;
    EXPECT_FALSE(missing.Open(dir.filePath(QStringLiteral("none.xml")), CXMLDocument::DOC_READFILE));
    // Only the start of the entry is compared, not the message text.
    EXPECT_TRUE(missing.GetResult().startsWith(QStringLiteral("<file_error msg=\"")));

    // Writing: what the edits add goes to the file in the chosen encoding.
    CXMLDocument out;
    // The encoding is chosen before the file is opened, and the text added later is written with
    // it.
    out.SetEncoding(QStringLiteral("ISO-8859-1"));
    const QString path = dir.filePath(QStringLiteral("out.xml"));
    ASSERT_TRUE(out.Open(path, CXMLDocument::DOC_WRITEFILE));
    ASSERT_TRUE(out.AddElem(QStringLiteral("a"), QStringLiteral("\u00e9\u3042")));
    EXPECT_FALSE(out.FindElement(QStringLiteral("a"))) << "nothing is found while writing";
    // The file is read back only after Close.
    ASSERT_TRUE(out.Close());
    EXPECT_TRUE(out.GetResult().contains(QStringLiteral("<conversion_loss count=\"1\"/>")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // U+00E9 is the single byte E9 in this encoding. U+3042 has no code there, so it is written as
    // "?" and counted as the one loss.
    EXPECT_EQ(f.readAll(), QByteArray("<a>\xe9?</a>\r\n"));
}

} // namespace
