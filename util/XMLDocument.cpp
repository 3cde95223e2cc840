/*
 * Keeps an XML text in one string and indexes its elements as records that hold offsets into that
 * string and links to parent, children and siblings. A scanner cuts the text into nodes, and the
 * parser turns start and end tags into records, reporting malformed markup as small XML elements
 * in a result string while it carries on. Navigation moves a current position over the records,
 * and reading decodes straight from the text. Edits change the text first, then shift the offsets
 * and relink the records. File mode wraps this: Open reads or prepares a file, and Close writes
 * the text out.
 */
#include "util/XMLDocument.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {

// Elem splits an index with a shift by 16 and a mask of 0xFFFF, so this size has to stay 65536
// unless both are changed with it.
constexpr uint32_t kChunkSize = 65536;

// The four blanks of XML. Other spaces, such as U+00A0 or a form feed, count as ordinary
// characters, so they can be part of a name or make a text node non-blank.
bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// A start tag begins with '_', ':', a capital or any character above the grave accent.
bool IsStartTagChar(char16_t c)
{
    // Digits, '-' and '.' fail here, so "<1a>" is reported as malformed and gets no element
    // record. InsertElem applies the same test to new names, which keeps added elements readable
    // by the scanner.
    return c == u'_' || c == u':' || (c >= u'A' && c <= u'Z') || c > 0x60;
}

// Folds A to Z only, so "TITLE" equals "title" but an accented capital differs from its small
// letter. Folding keeps the length, which is why unequal sizes can be rejected first.
bool EqualsAsciiNoCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// The character entities of HTML 4.01 and "apos", sorted by name for a binary search.
struct Entity
{
    const char16_t *name;
    // One UTF-16 unit, so an entity that needs a surrogate pair does not fit in this table.
    char16_t code;
};
// The order is by code unit, with capitals before small letters: "dArr" stands before "dagger"
// because 'A' is less than 'a'. An entry put in the wrong place can make the binary search miss it
// or its neighbours.
const Entity kEntities[] = {
    {u"AElig", 0x00C6},   {u"Aacute", 0x00C1},  {u"Acirc", 0x00C2},    {u"Agrave", 0x00C0},
    {u"Alpha", 0x0391},   {u"Aring", 0x00C5},   {u"Atilde", 0x00C3},   {u"Auml", 0x00C4},
    {u"Beta", 0x0392},    {u"Ccedil", 0x00C7},  {u"Chi", 0x03A7},      {u"Dagger", 0x2021},
    {u"Delta", 0x0394},   {u"ETH", 0x00D0},     {u"Eacute", 0x00C9},   {u"Ecirc", 0x00CA},
    {u"Egrave", 0x00C8},  {u"Epsilon", 0x0395}, {u"Eta", 0x0397},      {u"Euml", 0x00CB},
    {u"Gamma", 0x0393},   {u"Iacute", 0x00CD},  {u"Icirc", 0x00CE},    {u"Igrave", 0x00CC},
    {u"Iota", 0x0399},    {u"Iuml", 0x00CF},    {u"Kappa", 0x039A},    {u"Lambda", 0x039B},
    {u"Mu", 0x039C},      {u"Ntilde", 0x00D1},  {u"Nu", 0x039D},       {u"OElig", 0x0152},
    {u"Oacute", 0x00D3},  {u"Ocirc", 0x00D4},   {u"Ograve", 0x00D2},   {u"Omega", 0x03A9},
    {u"Omicron", 0x039F}, {u"Oslash", 0x00D8},  {u"Otilde", 0x00D5},   {u"Ouml", 0x00D6},
    {u"Phi", 0x03A6},     {u"Pi", 0x03A0},      {u"Prime", 0x2033},    {u"Psi", 0x03A8},
    {u"Rho", 0x03A1},     {u"Scaron", 0x0160},  {u"Sigma", 0x03A3},    {u"THORN", 0x00DE},
    {u"Tau", 0x03A4},     {u"Theta", 0x0398},   {u"Uacute", 0x00DA},   {u"Ucirc", 0x00DB},
    {u"Ugrave", 0x00D9},  {u"Upsilon", 0x03A5}, {u"Uuml", 0x00DC},     {u"Xi", 0x039E},
    {u"Yacute", 0x00DD},  {u"Yuml", 0x0178},    {u"Zeta", 0x0396},     {u"aacute", 0x00E1},
    {u"acirc", 0x00E2},   {u"acute", 0x00B4},   {u"aelig", 0x00E6},    {u"agrave", 0x00E0},
    {u"alefsym", 0x2135}, {u"alpha", 0x03B1},   {u"amp", 0x0026},      {u"and", 0x2227},
    {u"ang", 0x2220},     {u"apos", 0x0027},    {u"aring", 0x00E5},    {u"asymp", 0x2248},
    {u"atilde", 0x00E3},  {u"auml", 0x00E4},    {u"bdquo", 0x201E},    {u"beta", 0x03B2},
    {u"brvbar", 0x00A6},  {u"bull", 0x2022},    {u"cap", 0x2229},      {u"ccedil", 0x00E7},
    {u"cedil", 0x00B8},   {u"cent", 0x00A2},    {u"chi", 0x03C7},      {u"circ", 0x02C6},
    {u"clubs", 0x2663},   {u"cong", 0x2245},    {u"copy", 0x00A9},     {u"crarr", 0x21B5},
    {u"cup", 0x222A},     {u"curren", 0x00A4},  {u"dArr", 0x21D3},     {u"dagger", 0x2020},
    {u"darr", 0x2193},    {u"deg", 0x00B0},     {u"delta", 0x03B4},    {u"diams", 0x2666},
    {u"divide", 0x00F7},  {u"eacute", 0x00E9},  {u"ecirc", 0x00EA},    {u"egrave", 0x00E8},
    {u"empty", 0x2205},   {u"emsp", 0x2003},    {u"ensp", 0x2002},     {u"epsilon", 0x03B5},
    {u"equiv", 0x2261},   {u"eta", 0x03B7},     {u"eth", 0x00F0},      {u"euml", 0x00EB},
    {u"euro", 0x20AC},    {u"exist", 0x2203},   {u"fnof", 0x0192},     {u"forall", 0x2200},
    {u"frac12", 0x00BD},  {u"frac14", 0x00BC},  {u"frac34", 0x00BE},   {u"frasl", 0x2044},
    {u"gamma", 0x03B3},   {u"ge", 0x2265},      {u"gt", 0x003E},       {u"hArr", 0x21D4},
    {u"harr", 0x2194},    {u"hearts", 0x2665},  {u"hellip", 0x2026},   {u"iacute", 0x00ED},
    {u"icirc", 0x00EE},   {u"iexcl", 0x00A1},   {u"igrave", 0x00EC},   {u"image", 0x2111},
    {u"infin", 0x221E},   {u"int", 0x222B},     {u"iota", 0x03B9},     {u"iquest", 0x00BF},
    {u"isin", 0x2208},    {u"iuml", 0x00EF},    {u"kappa", 0x03BA},    {u"lArr", 0x21D0},
    {u"lambda", 0x03BB},  {u"lang", 0x2329},    {u"laquo", 0x00AB},    {u"larr", 0x2190},
    {u"lceil", 0x2308},   {u"ldquo", 0x201C},   {u"le", 0x2264},       {u"lfloor", 0x230A},
    {u"lowast", 0x2217},  {u"loz", 0x25CA},     {u"lrm", 0x200E},      {u"lsaquo", 0x2039},
    {u"lsquo", 0x2018},   {u"lt", 0x003C},      {u"macr", 0x00AF},     {u"mdash", 0x2014},
    {u"micro", 0x00B5},   {u"middot", 0x00B7},  {u"minus", 0x2212},    {u"mu", 0x03BC},
    {u"nabla", 0x2207},   {u"nbsp", 0x00A0},    {u"ndash", 0x2013},    {u"ne", 0x2260},
    {u"ni", 0x220B},      {u"not", 0x00AC},     {u"notin", 0x2209},    {u"nsub", 0x2284},
    {u"ntilde", 0x00F1},  {u"nu", 0x03BD},      {u"oacute", 0x00F3},   {u"ocirc", 0x00F4},
    {u"oelig", 0x0153},   {u"ograve", 0x00F2},  {u"oline", 0x203E},    {u"omega", 0x03C9},
    {u"omicron", 0x03BF}, {u"oplus", 0x2295},   {u"or", 0x2228},       {u"ordf", 0x00AA},
    {u"ordm", 0x00BA},    {u"oslash", 0x00F8},  {u"otilde", 0x00F5},   {u"otimes", 0x2297},
    {u"ouml", 0x00F6},    {u"para", 0x00B6},    {u"part", 0x2202},     {u"permil", 0x2030},
    {u"perp", 0x22A5},    {u"phi", 0x03C6},     {u"pi", 0x03C0},       {u"piv", 0x03D6},
    {u"plusmn", 0x00B1},  {u"pound", 0x00A3},   {u"prime", 0x2032},    {u"prod", 0x220F},
    {u"prop", 0x221D},    {u"psi", 0x03C8},     {u"quot", 0x0022},     {u"rArr", 0x21D2},
    {u"radic", 0x221A},   {u"rang", 0x232A},    {u"raquo", 0x00BB},    {u"rarr", 0x2192},
    {u"rceil", 0x2309},   {u"rdquo", 0x201D},   {u"real", 0x211C},     {u"reg", 0x00AE},
    {u"rfloor", 0x230B},  {u"rho", 0x03C1},     {u"rlm", 0x200F},      {u"rsaquo", 0x203A},
    {u"rsquo", 0x2019},   {u"sbquo", 0x201A},   {u"scaron", 0x0161},   {u"sdot", 0x22C5},
    {u"sect", 0x00A7},    {u"shy", 0x00AD},     {u"sigma", 0x03C3},    {u"sigmaf", 0x03C2},
    {u"sim", 0x223C},     {u"spades", 0x2660},  {u"sub", 0x2282},      {u"sube", 0x2286},
    {u"sum", 0x2211},     {u"sup", 0x2283},     {u"sup1", 0x00B9},     {u"sup2", 0x00B2},
    {u"sup3", 0x00B3},    {u"supe", 0x2287},    {u"szlig", 0x00DF},    {u"tau", 0x03C4},
    {u"there4", 0x2234},  {u"theta", 0x03B8},   {u"thetasym", 0x03D1}, {u"thinsp", 0x2009},
    {u"thorn", 0x00FE},   {u"tilde", 0x02DC},   {u"times", 0x00D7},    {u"trade", 0x2122},
    {u"uArr", 0x21D1},    {u"uacute", 0x00FA},  {u"uarr", 0x2191},     {u"ucirc", 0x00FB},
    {u"ugrave", 0x00F9},  {u"uml", 0x00A8},     {u"upsih", 0x03D2},    {u"upsilon", 0x03C5},
    {u"uuml", 0x00FC},    {u"weierp", 0x2118},  {u"xi", 0x03BE},       {u"yacute", 0x00FD},
    {u"yen", 0x00A5},     {u"yuml", 0x00FF},    {u"zeta", 0x03B6},     {u"zwj", 0x200D},
    {u"zwnj", 0x200C},
};

// Returns the character code, or -1 for an unknown name. The match is case-sensitive, since
// "Dagger" and "dagger" are different characters. lower_bound gives the first entry that is not
// less than the name, so equality must still be checked.
int FindEntity(QStringView name)
{
    auto less = [](const Entity &e, QStringView n) { return QStringView(e.name) < n; };
    auto it = std::lower_bound(std::begin(kEntities), std::end(kEntities), name, less);
    if (it != std::end(kEntities) && QStringView(it->name) == name)
        return it->code;
    return -1;
}

// Appends one code point as one or two UTF-16 units. For example, 0x1F600 becomes the pair D83D
// DE00, while 0x110000 and 0xD800 both become U+FFFD.
void AppendCodePoint(QString &out, uint32_t cp)
{
    // Values outside Unicode and lone surrogates are not characters.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp >= 0x10000) {
        out += QChar(QChar::highSurrogate(cp));
        out += QChar(QChar::lowSurrogate(cp));
    } else {
        out += QChar(char16_t(cp));
    }
}

} // namespace

// One node of the scanner.
struct CXMLDocument::Node
{
    // The kind, start and length describe a node's whole extent in the text. A malformed node has
    // an extent too, so the scan can go on right behind it.
    int nKind = NODE_END_OF_TEXT;
    qsizetype nStart = 0;
    qsizetype nLength = 0;
    bool bEmptyElem = false;
    // Absolute offsets of the tag name, the end being exclusive. They are filled in for start and
    // end tags and stay 0 for other nodes.
    qsizetype nNameStart = 0;
    qsizetype nNameEnd = 0;
    // The report for a malformed node, ready to be appended to the document's result; it is empty
    // for well-formed nodes.
    QString strResult;

    qsizetype End() const { return nStart + nLength; }
};

// Walks a text from a position up to a limit and returns one node at a time.
class CXMLDocument::Scanner
{
public:
    // Keeps a bare pointer into the string, so the text must neither change nor go away while the
    // scanner is in use. The limit may lie before the end of the string, which lets DecodeContent
    // stop in front of an end tag.
    Scanner(const QString &text, qsizetype end, qsizetype pos)
        : m_p(reinterpret_cast<const char16_t *>(text.constData()))
        , m_end(end)
        , m_pos(pos)
    {
    }

    // Resets the node, scans from the current position and moves to the node's end. Each node
    // before the end of the text is at least one character long, so a loop over Next comes to an
    // end even on broken markup.
    int Next(Node &node)
    {
        node = Node();
        node.nStart = m_pos;
        if (m_pos >= m_end) {
            node.nKind = NODE_END_OF_TEXT;
            return node.nKind;
        }
        const char16_t c = m_p[m_pos];
        if (c == u'<')
            ScanTag(node);
        else
            ScanText(node);
        m_pos = node.End();
        return node.nKind;
    }

private:
    // Blanks followed by '<' or by the limit form a whitespace node; blanks followed by anything
    // else belong to the text. From "  a>b<c" come the text nodes "  a>" and "b".
    void ScanText(Node &node)
    {
        qsizetype i = node.nStart;
        while (i < m_end && IsBlank(m_p[i]))
            ++i;
        if (i >= m_end || m_p[i] == u'<') {
            node.nKind = NODE_WHITESPACE;
            node.nLength = i - node.nStart;
            return;
        }
        // A text node ends before the next '<' or just after a '>' in it.
        while (i < m_end && m_p[i] != u'<') {
            if (m_p[i++] == u'>')
                break;
        }
        node.nKind = NODE_TEXT;
        node.nLength = i - node.nStart;
    }

    // Reports the word and gives the node an extent from which scanning can resume. In "<1 x>y"
    // the malformed node is "<1 x>" and "y" is read as text; in "<1<b>" it is just "<1", so the
    // tag "<b>" is still found.
    void Error(Node &node, const char *word, qsizetype from)
    {
        AppendResult(node.strResult, QString::fromLatin1(word), QString(), QString(),
                     QStringLiteral("offset"), node.nStart, -1);
        // Malformed markup runs to the next '>' (inclusive) or '<' (exclusive).
        qsizetype i = from;
        while (i < m_end && m_p[i] != u'<' && m_p[i] != u'>')
            ++i;
        if (i < m_end && m_p[i] == u'>')
            ++i;
        node.nKind = NODE_MALFORMED;
        node.nLength = i - node.nStart;
    }

    // The closing character was not found before the limit, so the node takes all the remaining
    // text and the next call of Next returns the end of the text.
    void Unterminated(Node &node, const char *type)
    {
        AppendResult(node.strResult, QStringLiteral("unterminated_tag_syntax"), QStringLiteral("type"),
                     QString::fromLatin1(type), QStringLiteral("offset"), node.nStart, -1);
        node.nKind = NODE_MALFORMED;
        node.nLength = m_end - node.nStart;
    }

    // Called after the tag has been measured. Only the kind changes, so scanning resumes behind
    // the whole tag, but the parser sees malformed data and makes no element or closes none.
    void TooLong(Node &node, const char *type)
    {
        AppendResult(node.strResult, QStringLiteral("tag_length_limit"), QStringLiteral("type"),
                     QString::fromLatin1(type), QStringLiteral("offset"), node.nStart, -1);
        node.nKind = NODE_MALFORMED; // keeps the tag's extent
    }

    // Finds a '>' at or after `from` whose two preceding characters are `a` and `b`
    // (`b` just before the '>'), neither before `min`. Returns the index after it.
    qsizetype FindTerminator(qsizetype from, qsizetype min, char16_t a, char16_t b) const
    {
        for (qsizetype k = from; k < m_end; ++k) {
            if (m_p[k] != u'>' || k - 1 < min || m_p[k - 1] != b)
                continue;
            if (a && (k - 2 < min || m_p[k - 2] != a))
                continue;
            return k + 1;
        }
        return -1;
    }

    // Chooses the node kind by the character after '<'. Each branch must set both kind and length,
    // because Next takes its new position from them.
    void ScanTag(Node &node)
    {
        const qsizetype s = node.nStart;
        const qsizetype i = s + 1;
        if (i >= m_end)
            return Unterminated(node, "tag");
        const char16_t c = m_p[i];
        if (c == u'/')
            return ScanEndTag(node);
        if (c == u'?') {
            qsizetype e = FindTerminator(i + 2, i + 1, 0, u'?');
            if (e < 0)
                return Unterminated(node, "processing_instruction");
            node.nKind = NODE_PI;
            node.nLength = e - s;
            return;
        }
        if (c == u'!')
            return ScanDeclaration(node);
        if (IsStartTagChar(c))
            return ScanStartTag(node);
        Error(node, "first_tag_syntax", i);
    }

    // The name ends at a blank, '/' or '>', and whatever follows up to the '>' is skipped without
    // regard to quotes. So "</a b>" closes an element named "a".
    void ScanEndTag(Node &node)
    {
        const qsizetype s = node.nStart;
        qsizetype j = s + 2;
        node.nNameStart = j;
        while (j < m_end && !IsBlank(m_p[j]) && m_p[j] != u'/' && m_p[j] != u'>')
            ++j;
        node.nNameEnd = j;
        while (j < m_end && m_p[j] != u'>')
            ++j;
        if (j >= m_end)
            return Unterminated(node, "end_tag");
        node.nKind = NODE_END_TAG;
        node.nLength = j + 1 - s;
        if (uint64_t(node.nLength) > kMaxEndTagLength)
            TooLong(node, "end_tag");
    }

    // Finds the '>' that really ends the tag and notes where the name lies. Attributes are not
    // checked here; GetAttrib and SetAttrib walk them again when they are asked for one.
    void ScanStartTag(Node &node)
    {
        const qsizetype s = node.nStart;
        qsizetype j = s + 1;
        node.nNameStart = j;
        while (j < m_end && !IsBlank(m_p[j]) && m_p[j] != u'/' && m_p[j] != u'>')
            ++j;
        node.nNameEnd = j;
        // A quote opens a value only when it follows '=', with blanks allowed between them. So '<a
        // b="x>y">' is one tag, while in '<a "x>y">' the tag ends at the first '>'.
        bool afterEquals = false;
        while (j < m_end && m_p[j] != u'>') {
            const char16_t c = m_p[j];
            if (c == u'=') {
                afterEquals = true;
            } else if (afterEquals && (c == u'"' || c == u'\'')) {
                // A quoted value hides '>' until its closing quote.
                qsizetype q = j + 1;
                while (q < m_end && m_p[q] != c)
                    ++q;
                if (q >= m_end)
                    return Unterminated(node, "start_tag");
                // Stand on the closing quote; the increment at the end of the loop then steps over
                // it, so it cannot open another value.
                j = q;
                afterEquals = false;
            } else if (!IsBlank(c)) {
                afterEquals = false;
            }
            ++j;
        }
        if (j >= m_end)
            return Unterminated(node, "start_tag");
        node.nKind = NODE_ELEM;
        node.nLength = j + 1 - s;
        // A '/' before the '>' makes an empty element only if it touches the name, a blank or a
        // quote. "<a/>", "<a />" and '<a b="c"/>' are empty, but in "<a b=c/>" the slash belongs
        // to the unquoted value and an end tag is still expected.
        if (m_p[j - 1] == u'/' && j - 1 > s + 1) {
            const qsizetype slash = j - 1;
            const char16_t before = m_p[slash - 1];
            node.bEmptyElem = slash == node.nNameEnd || IsBlank(before) || before == u'"' || before == u'\'';
        }
        if (uint64_t(node.nLength) > kMaxStartTagLength)
            TooLong(node, "start_tag");
    }

    // Handles what starts with "<!": a comment, a CDATA section or a document type. Where the text
    // stops before the kind can be told, the node is unterminated, not a syntax error.
    void ScanDeclaration(Node &node)
    {
        const qsizetype s = node.nStart;
        const qsizetype i = s + 2; // after "<!"
        if (i >= m_end)
            return Unterminated(node, "tag");
        const char16_t c = m_p[i];
        if (c == u'-') {
            if (i + 1 >= m_end)
                return Unterminated(node, "comment");
            if (m_p[i + 1] != u'-')
                return Error(node, "comment_tag_syntax", i);
            // The two hyphens that open the comment count for its end: "<!-->" is whole.
            qsizetype e = FindTerminator(i + 2, i, u'-', u'-');
            if (e < 0)
                return Unterminated(node, "comment");
            node.nKind = NODE_COMMENT;
            node.nLength = e - s;
            return;
        }
        if (c == u'[') {
            if (i + 1 >= m_end)
                return Unterminated(node, "cdata_section");
            // Just the letter after the bracket is checked, so "<![Cx]]>" also passes as a CDATA
            // node. DecodeContent allows for such a node when it cuts off the opening.
            if (m_p[i + 1] != u'C')
                return Error(node, "cdata_section_syntax", i);
            qsizetype e = FindTerminator(i + 2, i + 1, u']', u']');
            if (e < 0)
                return Unterminated(node, "cdata_section");
            node.nKind = NODE_CDATA;
            node.nLength = e - s;
            return;
        }
        if (c == u'D')
            return ScanDocType(node);
        Error(node, "exclamation_tag_syntax", i);
    }

    // Ends at the first '>' that lies outside an inner declaration or comment. In "<!DOCTYPE a
    // [<!ELEMENT a ANY>]>" the inner '>' is skipped together with its declaration, so the node
    // runs to the last one.
    void ScanDocType(Node &node)
    {
        const qsizetype s = node.nStart;
        qsizetype j = s + 3;
        while (j < m_end) {
            const char16_t c = m_p[j];
            if (c == u'>') {
                node.nKind = NODE_DOCTYPE;
                node.nLength = j + 1 - s;
                return;
            }
            if (c == u'<' && j + 1 < m_end && m_p[j + 1] == u'!') {
                if (j + 2 >= m_end)
                    return Unterminated(node, "document_type");
                const char16_t d = m_p[j + 2];
                // Only the first letter is looked at, which lets through ELEMENT, ENTITY, ATTLIST
                // and NOTATION.
                if (d == u'E' || d == u'A' || d == u'N') {
                    // Inner declaration: ends at a '>' outside quotes.
                    char16_t quote = 0;
                    qsizetype k = j + 3;
                    for (; k < m_end; ++k) {
                        const char16_t x = m_p[k];
                        if (quote) {
                            if (x == quote)
                                quote = 0;
                        } else if (x == u'"' || x == u'\'') {
                            quote = x;
                        } else if (x == u'>') {
                            break;
                        }
                    }
                    if (k >= m_end)
                        return Unterminated(node, "document_type");
                    j = k + 1;
                    continue;
                }
                if (d == u'-' && j + 3 < m_end && m_p[j + 3] == u'-') {
                    // The lower bound is the first opening hyphen, so "<!-->" is a whole comment
                    // here just as it is outside a document type.
                    qsizetype e = FindTerminator(j + 4, j + 2, u'-', u'-');
                    if (e < 0)
                        return Unterminated(node, "document_type");
                    j = e;
                    continue;
                }
                if (d == u'-' && j + 3 >= m_end)
                    return Unterminated(node, "document_type");
                // Start behind this '<'. Starting on it would make Error stop there at once, and
                // the same inner markup would be scanned again as a node of its own.
                return Error(node, "doctype_tag_syntax", j + 1);
            }
            ++j;
        }
        Unterminated(node, "document_type");
    }

    const char16_t *m_p;
    qsizetype m_end;
    qsizetype m_pos;
};

// ---------------------------------------------------------------------------
// Construction and the element array

CXMLDocument::CXMLDocument()
{
    // The cast picks the pointer overload. Its null case runs Parse on an empty text, which
    // creates record 0, so methods that read the document record work on a new object.
    SetDocumentText(static_cast<const char16_t *>(nullptr));
}

// Does not call Close, so a document opened for writing reaches its file only if Close was called
// first; until then the file stays empty, as Open left it.
CXMLDocument::~CXMLDocument() = default;

// The upper bits choose the chunk and the lower 16 the record: index 65537 is record 1 of chunk 1.
// The reference holds until the array grows, because growing may move the last chunk, so take it
// after NewPos and not before.
CXMLDocument::ELEM_POS &CXMLDocument::Elem(uint32_t i)
{
    return m_chunks[i >> 16][i & 0xFFFF];
}

const CXMLDocument::ELEM_POS &CXMLDocument::Elem(uint32_t i) const
{
    return m_chunks[i >> 16][i & 0xFFFF];
}

// Grows to at least `size` records. All chunks but the last are full; the last
// holds exactly the records up to the capacity.
void CXMLDocument::GrowElemArray(uint32_t size)
{
    // Each round either adds a chunk or replaces a partly filled last one by a larger copy. From a
    // capacity of 100 to 150, the 100 records are copied into an array of 150; from 65536 to
    // 70000, a new chunk of 4464 is added and nothing moves.
    while (m_elemCapacity < size) {
        const uint32_t inLast = m_elemCapacity % kChunkSize;
        if (inLast == 0) {
            const uint32_t n = std::min<uint32_t>(size - m_elemCapacity, kChunkSize);
            m_chunks.emplace_back(new ELEM_POS[n]());
            m_elemCapacity += n;
        } else {
            const uint32_t n = std::min<uint32_t>(inLast + (size - m_elemCapacity), kChunkSize);
            std::unique_ptr<ELEM_POS[]> chunk(new ELEM_POS[n]());
            std::copy(m_chunks.back().get(), m_chunks.back().get() + inLast, chunk.get());
            m_chunks.back() = std::move(chunk);
            m_elemCapacity += n - inLast;
        }
    }
}

uint32_t CXMLDocument::NewPos()
{
    // Reuse a released record first. Index 0 can mark the end of that list because record 0 is the
    // document itself and is not handed out.
    if (m_posDeleted) {
        const uint32_t i = m_posDeleted;
        m_posDeleted = Elem(i).iElemNext;
        Elem(i) = ELEM_POS();
        return i;
    }
    if (m_posFree >= m_elemCapacity) {
        // 1.5 times, but never beyond the end of the next chunk.
        uint64_t grow = uint64_t(m_elemCapacity) * 3 / 2;
        // Stopping at the chunk boundary limits one growth to a single chunk. A capacity of 100000
        // would grow to 150000 but is held to 131072.
        const uint64_t nextChunkEnd = (uint64_t(m_elemCapacity) / kChunkSize + 1) * kChunkSize;
        grow = std::min(grow, nextChunkEnd);
        // For a capacity of 0 or 1, one and a half times gives no new room, so at least the record
        // needed now is added.
        grow = std::max<uint64_t>(grow, uint64_t(m_posFree) + 1);
        GrowElemArray(uint32_t(grow));
    }
    // Clear it here: Parse resets the free index without wiping the records, so one left from an
    // earlier text could bring stale links and flags.
    Elem(m_posFree) = ELEM_POS();
    return m_posFree++;
}

// Wipes the record, links included, and chains it into the free list through iElemNext. Read any
// child or sibling link before calling this. The flag makes ReplaceText pass over the record.
void CXMLDocument::ReleasePos(uint32_t i)
{
    ELEM_POS &e = Elem(i);
    e = ELEM_POS();
    e.nFlags = MNF_DELETED;
    e.iElemNext = m_posDeleted;
    m_posDeleted = i;
}

// ---------------------------------------------------------------------------
// Parsing

bool CXMLDocument::SetDocumentText(const QString &text)
{
    // Refused while a file is open. A false result can therefore mean that nothing was changed or
    // that the new text was taken but is not well formed.
    if (m_docFlags & (DOC_READFILE | DOC_WRITEFILE))
        return false;
    m_doc = text;
    Parse();
    return IsWellFormed();
}

bool CXMLDocument::SetDocumentText(const char16_t *text)
{
    if (m_docFlags & (DOC_READFILE | DOC_WRITEFILE))
        return false;
    // A null pointer also gives back the memory of the element array, which an empty string does
    // not. Parse must follow at once to create record 0 again.
    if (!text) {
        m_doc.clear();
        m_chunks.clear();
        m_elemCapacity = 0;
    } else {
        m_doc = QString::fromUtf16(text);
    }
    Parse();
    return IsWellFormed();
}

// True when parsing set no ill-formed mark and the document has exactly one top-level element. An
// empty text has none and so gives false. It follows the links, so adding or removing a top-level
// element changes the answer.
bool CXMLDocument::IsWellFormed() const
{
    const ELEM_POS &doc = Elem(0);
    if (doc.nFlags & MNF_ILLFORMED)
        return false;
    return doc.iElemChild && !Elem(doc.iElemChild).iElemNext;
}

// Puts the position before the first top-level element: parent 0 is the document, and position 0
// means that no sibling is chosen yet.
void CXMLDocument::ResetPos()
{
    m_posParent = 0;
    m_pos = 0;
    m_posChild = 0;
    m_nodeType = 0;
    m_nodeOffset = 0;
    m_nodeLength = 0;
}

// Rebuilds the whole index from the text, dropping old positions, released records and results.
// Errors do not stop it; they end up in the result string and in the flags of the document record.
void CXMLDocument::Parse()
{
    ResetPos();
    m_posDeleted = 0;
    m_posFree = 1;
    m_result.clear();
    // Offsets are 32-bit; a longer text is not indexed.
    if (uint64_t(m_doc.size()) >= 0xFFFFFFFFull) {
        m_doc.clear();
        AddResult(QStringLiteral("truncation_error"), QString(), QString(), QString(), -1);
    }
    // A first guess of one element per 64 characters, so 6400 characters reserve 108 records. The
    // extra 8 make sure that record 0 exists for an empty text; NewPos adds more when the guess is
    // too low.
    GrowElemArray(uint32_t(m_doc.size() / 64 + 8));
    // Removes the flags and the child link of the previous text before new elements are linked to
    // this record.
    Elem(0) = ELEM_POS();
    if (!m_doc.isEmpty()) {
        const uint32_t iFirst = BuildIndex(0);
        Elem(0).nLength = uint32_t(m_doc.size());
        if (!iFirst)
            AddResult(QStringLiteral("no_root_element"), QString(), QString(), QString(), -1);
        else if (Elem(Elem(0).iElemChild).iElemNext)
            AddResult(QStringLiteral("root_has_sibling"), QString(), QString(), QString(), -1);
    }
    ResetPos();
}

// Builds the records below a start record and returns the first one made, or 0 if there is none.
// The stack holds the elements still waiting for an end tag, above a sentinel for the start record
// itself. Names are kept as offsets, since the text does not change during the scan.
uint32_t CXMLDocument::BuildIndex(uint32_t iPosStart)
{
    struct Open
    {
        uint32_t iPos;
        qsizetype nameStart;
        qsizetype nameLength; // -1: the sentinel, never matches
    };
    std::vector<Open> stack;
    stack.reserve(7);
    stack.push_back({iPosStart, 0, -1});
    const uint32_t baseDepth = iPosStart ? Elem(iPosStart).Depth() + 1 : 0;
    const qsizetype from = iPosStart ? Elem(iPosStart).nStart + Elem(iPosStart).StartTagLen() : 0;

    uint32_t iPosFirst = 0;
    Scanner scanner(m_doc, m_doc.size(), from);
    Node node;
    const QStringView doc(m_doc);
    const bool ignoreCase = m_docFlags & DOC_IGNORECASE;

    // Marks the start record as ill-formed and the innermost open element as the one holding the
    // bad data. At top level the sentinel is innermost, so both marks land on the start record.
    auto markMalformed = [&]() {
        Elem(iPosStart).nFlags |= MNF_ILLFORMED;
        Elem(stack.back().iPos).nFlags |= MNF_ILLDATA;
    };

    for (;;) {
        const int kind = scanner.Next(node);
        if (kind == NODE_END_OF_TEXT)
            break;
        if (kind == NODE_ELEM) {
            const uint32_t depth = baseDepth + uint32_t(stack.size() - 1);
            // A tag that is too deep gets no record and is not pushed, so the elements after it
            // still hang below the innermost open one. Scanning continues, and the result names
            // the offset.
            if (depth > kMaxDepth) {
                AddResult(QStringLiteral("depth_limit"), QString(), QString(), QStringLiteral("offset"),
                          node.nStart);
                markMalformed();
                continue;
            }
            // Must come before any reference to a record is taken, as it can move the last chunk.
            const uint32_t iPos = NewPos();
            const uint32_t iParent = stack.back().iPos;
            ELEM_POS &e = Elem(iPos);
            e.nStart = uint32_t(node.nStart);
            e.SetStartTagLen(uint32_t(node.nLength));
            // This overwrites all flags with the depth, so it has to run before LinkAfter, which
            // adds the mark of a first child.
            e.nFlags = depth;
            // The first child's iElemPrev leads to the last child, so a new element is appended
            // without walking its siblings. With no child yet, 0 asks LinkAfter to put it first.
            LinkAfter(iParent, Elem(iParent).iElemChild ? Elem(Elem(iParent).iElemChild).iElemPrev : 0, iPos);
            if (!iPosFirst)
                iPosFirst = iPos;
            // An empty element is complete now. For any other the length stays 0 until its end tag
            // is found or Unend sets it.
            if (node.bEmptyElem)
                Elem(iPos).nLength = uint32_t(node.nLength);
            else
                stack.push_back({iPos, node.nNameStart, node.nNameEnd - node.nNameStart});
        } else if (kind == NODE_END_TAG) {
            const QStringView name = doc.mid(node.nNameStart, node.nNameEnd - node.nNameStart);
            // Searches from the innermost open element outwards and leaves out the sentinel at
            // index 0, so 0 can mean that no open element has this name.
            size_t found = 0;
            for (size_t k = stack.size() - 1; k >= 1; --k) {
                const QStringView open = doc.mid(stack[k].nameStart, stack[k].nameLength);
                if (ignoreCase ? EqualsAsciiNoCase(open, name) : open == name) {
                    found = k;
                    break;
                }
            }
            if (!found) {
                AddResult(QStringLiteral("lone_end_tag"), QStringLiteral("tagname"), name.toString(),
                          QStringLiteral("offset"), node.nStart);
                markMalformed();
                continue;
            }
            // Elements opened inside the matched one have no end tag. For "<a><b><c></a>", c and
            // then b are unended, and only then is a closed.
            while (stack.size() - 1 > found) {
                Unend(stack.back().iPos, uint32_t(node.nStart + 1), iPosStart);
                stack.pop_back();
            }
            ELEM_POS &e = Elem(stack.back().iPos);
            // For "<a>x</a>" at offset 0 the length is 8 and the end tag length 4, which places
            // the content between offsets 3 and 4.
            e.nLength = uint32_t(node.End() - e.nStart);
            e.SetEndTagLen(uint32_t(node.nLength));
            stack.pop_back();
        } else if (kind == NODE_MALFORMED) {
            markMalformed();
            // The limit is tested before appending, so the result can pass it by one report but
            // then stops growing, however broken the text is.
            if (m_result.size() <= kMaxResultLength)
                m_result += node.strResult;
        }
    }
    // Whatever is still open when the text ends has no end tag. Going from the inside out lets
    // children that were already lifted move up again with the next element.
    while (stack.size() > 1) {
        Unend(stack.back().iPos, uint32_t(m_doc.size()), iPosStart);
        stack.pop_back();
    }
    return iPosFirst;
}

// An element without end tag is its start tag alone; its children become its
// following siblings. It is always the last child of its parent here.
void CXMLDocument::Unend(uint32_t iPos, uint32_t offset2, uint32_t iPosStart)
{
    // In "<a><b><c/></a>" the element b shrinks to "<b>" and c becomes the sibling after it, both
    // inside a. No following sibling of b can be lost, since it is the last child when this runs.
    ELEM_POS &e = Elem(iPos);
    e.nLength = e.StartTagLen();
    e.nFlags |= MNF_NONENDED;
    // The malformed data lay behind the start tag, so it now belongs to the parent's content and
    // the mark moves there.
    if (e.nFlags & MNF_ILLDATA) {
        e.nFlags &= ~MNF_ILLDATA;
        Elem(e.iElemParent).nFlags |= MNF_ILLDATA;
    }
    if (e.iElemChild) {
        const uint32_t first = e.iElemChild;
        // Read this before the links change: iElemPrev of the first child holds the last child
        // now, but is soon set to the unended element.
        const uint32_t last = Elem(first).iElemPrev;
        for (uint32_t c = first; c; c = Elem(c).iElemNext) {
            Elem(c).iElemParent = e.iElemParent;
            Elem(c).nFlags &= ~MNF_FIRST;
        }
        e.iElemNext = first;
        Elem(first).iElemPrev = iPos;
        // The lifted children are now the end of the parent's list, so the parent's first child
        // must point to the last of them. This also holds when the unended element is that first
        // child.
        Elem(Elem(e.iElemParent).iElemChild).iElemPrev = last;
        e.iElemChild = 0;
    }
    AddResult(QStringLiteral("unended_start_tag"), QStringLiteral("tagname"), ElemName(iPos).toString(),
              QStringLiteral("offset"), e.nStart, offset2);
    Elem(iPosStart).nFlags |= MNF_ILLFORMED;
}

// Puts a record into a parent's child list behind a given sibling, or first if that is 0. Two
// rules are kept: iElemNext of the last child is 0, and iElemPrev of the first child is the last
// child. Appending C to A and B therefore also sets iElemPrev of A to C.
void CXMLDocument::LinkAfter(uint32_t iPosParent, uint32_t iPosBefore, uint32_t iPos)
{
    ELEM_POS &e = Elem(iPos);
    e.iElemParent = iPosParent;
    if (!iPosBefore) {
        const uint32_t oldFirst = Elem(iPosParent).iElemChild;
        if (oldFirst) {
            e.iElemPrev = Elem(oldFirst).iElemPrev;
            Elem(oldFirst).iElemPrev = iPos;
            Elem(oldFirst).nFlags &= ~MNF_FIRST;
        } else {
            // An only child is first and last at once, so it is its own predecessor. Code going
            // backwards must stop at the first child and not wait for a 0.
            e.iElemPrev = iPos;
        }
        e.iElemNext = oldFirst;
        e.nFlags |= MNF_FIRST;
        Elem(iPosParent).iElemChild = iPos;
        return;
    }
    e.iElemPrev = iPosBefore;
    e.iElemNext = Elem(iPosBefore).iElemNext;
    Elem(iPosBefore).iElemNext = iPos;
    if (e.iElemNext)
        Elem(e.iElemNext).iElemPrev = iPos;
    else
        Elem(Elem(iPosParent).iElemChild).iElemPrev = iPos;
}

// Adds one empty element such as '<lone_end_tag tagname="b" offset="7"/>'. Parts with an empty
// name, and a negative second offset, are left out. The data is escaped because it may come from
// the document; the word and the names are not, so they must be plain XML names.
void CXMLDocument::AppendResult(QString &results, const QString &word, const QString &dataName,
                                const QString &data, const QString &numName, qint64 num, qint64 offset2)
{
    QString r = QLatin1Char('<') + word;
    if (!dataName.isEmpty())
        r += QLatin1Char(' ') + dataName + QStringLiteral("=\"") + EscapeText(data, ESC_ATTRIB)
            + QLatin1Char('"');
    if (!numName.isEmpty())
        r += QLatin1Char(' ') + numName + QStringLiteral("=\"") + QString::number(num) + QLatin1Char('"');
    if (offset2 >= 0)
        r += QStringLiteral(" offset2=\"") + QString::number(offset2) + QLatin1Char('"');
    results += r + QStringLiteral("/>");
}

void CXMLDocument::AddResult(const QString &word, const QString &dataName, const QString &data,
                             const QString &numName, qint64 num, qint64 offset2)
{
    if (m_result.size() > kMaxResultLength)
        return;
    AppendResult(m_result, word, dataName, data, numName, num, offset2);
}

// ---------------------------------------------------------------------------
// Navigation

QStringView CXMLDocument::ElemName(uint32_t iPos) const
{
    // Returns a view into the text, not a copy. It no longer holds once the text is edited, so
    // callers that go on to change the text turn it into a string first. The name ends at the same
    // characters as in the scanner.
    const ELEM_POS &e = Elem(iPos);
    const qsizetype end = qsizetype(e.nStart) + e.StartTagLen();
    qsizetype j = e.nStart + 1;
    while (j < end && !IsBlank(m_doc[j].unicode()) && m_doc[j] != u'/' && m_doc[j] != u'>')
        ++j;
    return QStringView(m_doc).mid(e.nStart + 1, j - (e.nStart + 1));
}

bool CXMLDocument::NameMatches(uint32_t iPos, const QString &name) const
{
    const QStringView n = ElemName(iPos);
    return (m_docFlags & DOC_IGNORECASE) ? EqualsAsciiNoCase(n, name) : n == name;
}

// A path: steps led by '/', each a name with at most one bracketed predicate,
// optionally ending in "/@attr". Only the first name is used for matching.
struct CXMLDocument::Path
{
    // Checks the whole path, though only the first name is handed back, so a mistake further on
    // still fails the search. "a[b='x]']/c/@d" gives "a"; "/a", "a//b", "a/" and "a[1]b" are
    // refused. The name may already be set when the result is false.
    static bool FirstName(const QString &path, QString &first)
    {
        const qsizetype n = path.size();
        auto isNameChar = [](QChar c) {
            return !IsBlank(c.unicode()) && c != u'[' && c != u']' && c != u'/' && c != u'=' && c != u'@';
        };
        qsizetype i = 0;
        for (bool firstStep = true;; firstStep = false) {
            const qsizetype start = i;
            while (i < n && isNameChar(path[i]))
                ++i;
            if (i == start)
                return false; // empty step, or a leading slash
            if (firstStep)
                first = path.mid(start, i - start);
            if (i < n && path[i] == u'[') {
                ++i;
                // A ']' inside quotes does not end the predicate.
                char16_t quote = 0;
                for (; i < n; ++i) {
                    const char16_t c = path[i].unicode();
                    if (quote) {
                        if (c == quote)
                            quote = 0;
                    } else if (c == u'"' || c == u'\'') {
                        quote = c;
                    } else if (c == u']') {
                        break;
                    }
                }
                if (i >= n)
                    return false; // predicate not closed
                ++i;
            }
            if (i >= n)
                return true;
            if (path[i] != u'/')
                return false; // a blank, '=' or ']' after a name
            ++i;
            if (i < n && path[i] == u'@') {
                ++i;
                const qsizetype attr = i;
                while (i < n && isNameChar(path[i]))
                    ++i;
                // An attribute step needs a name and must be the last one, so "a/@" and "a/@b/c"
                // are refused.
                return i > attr && i == n;
            }
        }
    }
};

// Looks among the siblings after the current element, or from the parent's first child if there is
// no current one. It neither goes down into children nor wraps around. A failed search leaves the
// position as it was, so repeated calls visit each match once. An empty name matches any element.
bool CXMLDocument::FindElement(const QString &name)
{
    if (m_docFlags & DOC_WRITEFILE)
        return false;
    if (m_posFree <= 1)
        return false;
    QString first;
    if (!name.isEmpty() && !Path::FirstName(name, first))
        return false;
    uint32_t i = m_pos ? Elem(m_pos).iElemNext : Elem(m_posParent).iElemChild;
    for (; i; i = Elem(i).iElemNext) {
        if (first.isEmpty() || NameMatches(i, first)) {
            m_pos = i;
            // A newly found element starts without a child position, so entering it begins at its
            // first child.
            m_posChild = 0;
            m_nodeType = NODE_ELEM;
            m_nodeOffset = 0;
            m_nodeLength = 0;
            return true;
        }
    }
    return false;
}

// Makes the current element the parent. This succeeds without children too; the next FindElement
// then fails, while AddElem adds the first one. If a child position was left by LeaveChildren or
// AddChildElem, it becomes current again.
bool CXMLDocument::EnterChildren()
{
    if (m_nodeType != NODE_ELEM || !m_pos)
        return false;
    m_posParent = m_pos;
    m_pos = m_posChild;
    m_posChild = 0;
    m_nodeType = m_pos ? NODE_ELEM : 0;
    return true;
}

// Goes back up and keeps the child that was current, so EnterChildren returns to the same place.
// It fails at top level, where the parent is the document.
bool CXMLDocument::LeaveChildren()
{
    if (!m_posParent)
        return false;
    m_posChild = m_pos;
    m_pos = m_posParent;
    m_posParent = Elem(m_pos).iElemParent;
    m_nodeType = NODE_ELEM;
    m_nodeOffset = 0;
    m_nodeLength = 0;
    return true;
}

QString CXMLDocument::GetTagName() const
{
    if (m_nodeType != NODE_ELEM || !m_pos)
        return QString();
    return ElemName(m_pos).toString();
}

QString CXMLDocument::GetDataAt(uint32_t iPos) const
{
    // When the position is on a node that is not an element, the delimiters are cut off by length:
    // "<!--x-->" has 8 characters, so 4 are skipped and 8 - 7 = 1 is kept.
    if (iPos && iPos == m_pos && m_nodeType != NODE_ELEM && m_nodeLength) {
        const QStringView node = QStringView(m_doc).mid(m_nodeOffset, m_nodeLength);
        switch (m_nodeType) {
        case NODE_COMMENT:
            return node.mid(4, node.size() - 7).toString();
        case NODE_PI:
            return node.mid(2, node.size() - 4).toString();
        case NODE_CDATA:
            return node.mid(9, node.size() - 12).toString();
        case NODE_TEXT:
            return DecodeRefs(node);
        default:
            return node.toString();
        }
    }
    if (!iPos || iPos >= m_posFree)
        return QString();
    const ELEM_POS &e = Elem(iPos);
    // An element with child elements gives an empty string, as does one without an end tag, so
    // mixed content is not collected here.
    if (e.nFlags & (MNF_NONENDED | MNF_DELETED) || !e.EndTagLen() || e.iElemChild)
        return QString();
    const qsizetype from = qsizetype(e.nStart) + e.StartTagLen();
    const qsizetype to = qsizetype(e.nStart) + e.nLength - e.EndTagLen();
    return DecodeContent(from, to);
}

// Joins the text between two offsets. Text nodes are decoded, CDATA is taken as it is, and
// comments, processing instructions and blank runs next to markup are dropped: "a<!--c-->
// <!--d-->b" gives "ab". Content without any '<' takes the short way and keeps all its blanks.
QString CXMLDocument::DecodeContent(qsizetype from, qsizetype to) const
{
    const QStringView content = QStringView(m_doc).mid(from, to - from);
    if (!content.contains(u'<'))
        return DecodeRefs(content);
    QString out;
    Scanner scanner(m_doc, to, from);
    Node node;
    while (scanner.Next(node) != NODE_END_OF_TEXT) {
        const QStringView text = QStringView(m_doc).mid(node.nStart, node.nLength);
        if (node.nKind == NODE_TEXT) {
            out += DecodeRefs(text);
        } else if (node.nKind == NODE_CDATA) {
            // The scanner accepts a section by its first letters, so one without the full opening
            // loses just the three characters "<![".
            const qsizetype open = text.startsWith(u"<![CDATA[") ? 9 : 3;
            out += text.mid(open, std::max<qsizetype>(0, text.size() - open - 3));
        }
    }
    return out;
}

// Decodes each reference once and does not look at the output again, so "&amp;lt;" becomes "&lt;"
// and not "<". An '&' that starts no known reference is copied, and reading goes on with the next
// character.
QString CXMLDocument::DecodeRefs(QStringView text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (c != u'&') {
            out += c;
            ++i;
            continue;
        }
        // A candidate: at most 9 characters below 0x80, then ';'.
        qsizetype semi = -1;
        // The short window keeps a lone '&' from searching the rest of a long text for a ';'. The
        // longest name in the table, "thetasym", has 8 characters and fits.
        for (qsizetype k = i + 1; k < n && k <= i + 10; ++k) {
            if (text[k] == u';') {
                semi = k;
                break;
            }
            if (text[k].unicode() >= 0x80)
                break;
        }
        if (semi < 0 || semi == i + 1) {
            out += c;
            ++i;
            continue;
        }
        const QStringView name = text.mid(i + 1, semi - i - 1);
        if (name[0] == u'#') {
            bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
            uint64_t value = 0;
            // Digits are read up to the first character that is none, and the rest before the ';'
            // is dropped: "&#65x;" gives "A". "&#x41;" gives 4 * 16 + 1 = 65, also "A".
            for (qsizetype k = hex ? 2 : 1; k < name.size(); ++k) {
                const char16_t d = name[k].unicode();
                int digit;
                if (d >= u'0' && d <= u'9')
                    digit = d - u'0';
                else if (hex && d >= u'a' && d <= u'f')
                    digit = d - u'a' + 10;
                else if (hex && d >= u'A' && d <= u'F')
                    digit = d - u'A' + 10;
                else
                    break;
                // The cap stops a long number from overflowing. The capped value is outside
                // Unicode, so it ends as U+FFFD.
                value = std::min<uint64_t>(value * (hex ? 16 : 10) + digit, 0x7FFFFFFF);
            }
            // Without a digit, or with the number 0, the '&' stays as text, so no zero character
            // gets into the output.
            if (!value) {
                out += c;
                ++i;
                continue;
            }
            AppendCodePoint(out, uint32_t(value));
        } else {
            const int code = FindEntity(name);
            if (code < 0) {
                out += c;
                ++i;
                continue;
            }
            out += QChar(char16_t(code));
        }
        i = semi + 1;
    }
    return out;
}

QString CXMLDocument::UnescapeText(const QString &text)
{
    return DecodeRefs(text);
}

// Walks the start tag from behind the name and returns the decoded value of the first attribute
// that matches. The comparison minds case even when element names do not. An absent attribute and
// one without a value both read as empty text.
QString CXMLDocument::GetAttrib(const QString &name) const
{
    if (m_nodeType != NODE_ELEM || !m_pos || name.isEmpty())
        return QString();
    const ELEM_POS &e = Elem(m_pos);
    const qsizetype tagEnd = qsizetype(e.nStart) + e.StartTagLen() - 1; // the '>'
    qsizetype j = e.nStart + 1 + ElemName(m_pos).size();
    // No end tag and no unended mark means an empty element, whose '/' before the '>' must not be
    // read as part of an attribute.
    const bool emptyElem = !e.EndTagLen() && !(e.nFlags & MNF_NONENDED);
    const qsizetype end = emptyElem ? tagEnd - 1 : tagEnd;
    while (j < end) {
        while (j < end && IsBlank(m_doc[j].unicode()))
            ++j;
        const qsizetype nameStart = j;
        while (j < end && !IsBlank(m_doc[j].unicode()) && m_doc[j] != u'=')
            ++j;
        const QStringView attr = QStringView(m_doc).mid(nameStart, j - nameStart);
        while (j < end && IsBlank(m_doc[j].unicode()))
            ++j;
        QStringView value;
        if (j < end && m_doc[j] == u'=') {
            ++j;
            while (j < end && IsBlank(m_doc[j].unicode()))
                ++j;
            if (j < end && (m_doc[j] == u'"' || m_doc[j] == u'\'')) {
                const QChar q = m_doc[j];
                const qsizetype vs = ++j;
                while (j < end && m_doc[j] != q)
                    ++j;
                value = QStringView(m_doc).mid(vs, j - vs);
                ++j;
            } else {
                const qsizetype vs = j;
                // An unquoted value runs to the next blank or to the end of the tag, so in "<a b=1
                // c=2>" the value of c is "2".
                while (j < end && !IsBlank(m_doc[j].unicode()))
                    ++j;
                value = QStringView(m_doc).mid(vs, j - vs);
            }
        }
        // A stray '=' where a name should be, or the end of the tag, stops the search; attributes
        // behind such a '=' are not found.
        if (attr.isEmpty())
            break;
        if (attr == name)
            return DecodeRefs(value);
    }
    return QString();
}

// ---------------------------------------------------------------------------
// Editing

QString CXMLDocument::EscapeText(const QString &text, int escapeFlags)
{
    // Angle brackets are escaped in any case, quotes only for attribute values. Without
    // ESC_KEEPREFS each '&' is escaped too, so DecodeRefs gives back the original text.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'<') {
            out += QStringLiteral("&lt;");
        } else if (c == u'>') {
            out += QStringLiteral("&gt;");
        } else if (c == u'&') {
            if (escapeFlags & ESC_KEEPREFS) {
                // Keep an ampersand that already begins a well-formed reference.
                const qsizetype semi = text.indexOf(u';', i + 1);
                if (semi > i + 1 && semi <= i + 10) {
                    const QString ref = text.mid(i, semi - i + 1);
                    // DecodeRefs decides what counts as a reference: if it changes the piece, the
                    // '&' is kept. "&lt;" stays as it is, while "&foo;" becomes "&amp;foo;".
                    if (DecodeRefs(ref) != ref) {
                        out += c;
                        continue;
                    }
                }
            }
            out += QStringLiteral("&amp;");
        } else if ((escapeFlags & ESC_ATTRIB) && c == u'\'') {
            out += QStringLiteral("&apos;");
        } else if ((escapeFlags & ESC_ATTRIB) && c == u'"') {
            out += QStringLiteral("&quot;");
        } else {
            out += c;
        }
    }
    return out;
}

// Replaces text and moves the offsets of every element after it; elements
// that span the change grow or shrink with it.
void CXMLDocument::ReplaceText(uint32_t at, uint32_t removeLen, const QString &insert)
{
    // Tag lengths are not touched, so a caller that edits inside a tag must set them itself. The
    // new text must not get a record until this has run, and records inside removed text must be
    // released before.
    m_doc.replace(at, removeLen, insert);
    const int64_t delta = int64_t(insert.size()) - removeLen;
    for (uint32_t i = 1; i < m_posFree; ++i) {
        ELEM_POS &e = Elem(i);
        if (e.nFlags & MNF_DELETED)
            continue;
        const uint64_t end = uint64_t(e.nStart) + e.nLength;
        // Inserting at offset 7 in "<a><b/></a>" leaves b, which ends at 7, unchanged, while a,
        // which ends at 11, grows. An element starting exactly at the offset moves along.
        if (e.nStart >= uint64_t(at) + removeLen)
            e.nStart = uint32_t(e.nStart + delta);
        else if (e.nStart <= at && end > at && end >= uint64_t(at) + removeLen)
            e.nLength = uint32_t(e.nLength + delta);
    }
    if (m_nodeLength && m_nodeOffset >= at + removeLen)
        m_nodeOffset = uint32_t(m_nodeOffset + delta);
    Elem(0).nLength = uint32_t(m_doc.size());
}

// "<a/>" or "<a />" becomes "<a></a>" so that it can take children.
bool CXMLDocument::ExpandEmptyElem(uint32_t iPos)
{
    // Must be called for an empty element only. For "<a />" at offset 0, the last three characters
    // are replaced by "></a>", and the tag lengths become 3 and 4. The element's total length is
    // corrected by ReplaceText.
    ELEM_POS &e = Elem(iPos);
    const QString name = ElemName(iPos).toString();
    // Checked before the text changes: an end tag above the limit would not be accepted if the
    // document were parsed again.
    if (uint32_t(name.size()) + 3 > kMaxEndTagLength)
        return false;
    const uint32_t tagEnd = e.nStart + e.StartTagLen();
    uint32_t at = tagEnd - 2; // the '/'
    // Go back over the blanks before the '/', but not into the name.
    while (at > e.nStart + 1 + name.size() && IsBlank(m_doc[at - 1].unicode()))
        --at;
    const QString insert = QStringLiteral("></") + name + QLatin1Char('>');
    ReplaceText(at, tagEnd - at, insert);
    ELEM_POS &r = Elem(iPos);
    r.SetStartTagLen(at - r.nStart + 1);
    r.SetEndTagLen(uint32_t(name.size() + 3));
    return true;
}

bool CXMLDocument::AddElem(const QString &name, const QString &data, int flags)
{
    return InsertElem(false, name, data, flags);
}

bool CXMLDocument::AddChildElem(const QString &name, const QString &data, int flags)
{
    return InsertElem(true, name, data, flags);
}

// Works in a fixed order: check name and place, build the element's text, insert it, then create
// and link its record and move the position. AddElem puts the element behind the current one,
// AddChildElem inside it.
bool CXMLDocument::InsertElem(bool asChild, const QString &name, const QString &data, int flags)
{
    if (m_docFlags & DOC_READFILE)
        return false;
    // The 3 stands for "</" and ">", so the end tag of a name that passes also keeps within its
    // limit.
    if (name.isEmpty() || !IsStartTagChar(name[0].unicode()) || uint32_t(name.size()) + 3 > kMaxEndTagLength)
        return false;
    for (QChar c : name) {
        if (IsBlank(c.unicode()) || c == u'/' || c == u'>' || c == u'<' || c == u'=' || c == u'"'
            || c == u'\'')
            return false;
    }
    uint32_t iParent, iBefore;
    if (asChild) {
        if (m_nodeType != NODE_ELEM || !m_pos)
            return false;
        iParent = m_pos;
        iBefore = m_posChild;
    } else {
        iParent = m_posParent;
        iBefore = m_pos;
    }
    // A parent needs room between two tags. An unended element has none and is refused; an empty
    // one is first expanded. Parent 0 is the document and needs neither check.
    if (iParent) {
        const ELEM_POS &p = Elem(iParent);
        if (p.nFlags & MNF_NONENDED)
            return false;
        if (p.Depth() + 1 > kMaxDepth)
            return false;
        if (!p.EndTagLen() && !ExpandEmptyElem(iParent))
            return false;
    }
    // Without a position in the list, the new element goes behind the last child and not in front
    // of the first.
    if (!iBefore && Elem(iParent).iElemChild)
        iBefore = Elem(Elem(iParent).iElemChild).iElemPrev; // append after the last child

    QString elem;
    uint32_t startTagLen, endTagLen = 0;
    bool unended = false;
    // In this form only the start tag is written, and the data is not used. The record is marked
    // as unended, just as the parser would mark it.
    if (flags & ADD_WITHNOEND) {
        elem = QLatin1Char('<') + name + QLatin1Char('>');
        startTagLen = uint32_t(elem.size());
        unended = true;
    } else if (data.isEmpty() && !(flags & ADD_WITHCDATA)) {
        elem = QLatin1Char('<') + name
            + ((flags & ADD_WITHXHTMLSPACE) ? QStringLiteral(" />") : QStringLiteral("/>"));
        startTagLen = uint32_t(elem.size());
    } else {
        QString content;
        if (flags & ADD_WITHCDATA) {
            QString d = data;
            // "]]>" in the data would close the section early, so it is split over two. "a]]>b"
            // becomes "<![CDATA[a]]]]><![CDATA[>b]]>", which DecodeContent joins back into
            // "a]]>b".
            d.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
            content = QStringLiteral("<![CDATA[") + d + QStringLiteral("]]>");
        } else {
            content = EscapeText(data, (flags & ADD_WITHREFS) ? ESC_KEEPREFS : 0);
        }
        const QString start = QLatin1Char('<') + name + QLatin1Char('>');
        const QString end = QStringLiteral("</") + name + QLatin1Char('>');
        startTagLen = uint32_t(start.size());
        endTagLen = uint32_t(end.size());
        elem = start + content + end;
    }
    // Keeps offsets within 32 bits, as Parse does. The 4 covers a line break before and one after
    // the element.
    if (uint64_t(m_doc.size()) + elem.size() + 4 >= 0xFFFFFFFFull)
        return false;

    // Behind the sibling, else just before the parent's end tag, else at the end of the text. Read
    // this after the parent was expanded, as that moves offsets.
    uint32_t at;
    if (iBefore)
        at = Elem(iBefore).nStart + Elem(iBefore).nLength;
    else if (iParent)
        at = Elem(iParent).nStart + Elem(iParent).nLength - Elem(iParent).EndTagLen();
    else
        at = uint32_t(m_doc.size());
    const bool lines = !(flags & ADD_WITHNOLINES);
    QString prefix, suffix;
    // A later sibling brings its own break in front, so only the first child needs one on both
    // sides. Adding a, then its child b, gives "<a>", "<b/>" and "</a>" on lines of their own.
    if (lines) {
        if (iBefore)
            prefix = QStringLiteral("\r\n");
        else if (iParent)
            prefix = suffix = QStringLiteral("\r\n");
        else
            suffix = QStringLiteral("\r\n");
    }
    // Insert before the record exists; otherwise the new element would be shifted or stretched by
    // its own insertion.
    ReplaceText(at, 0, prefix + elem + suffix);

    const uint32_t iPos = NewPos();
    ELEM_POS &e = Elem(iPos);
    e.nStart = at + uint32_t(prefix.size());
    e.nLength = uint32_t(elem.size());
    e.SetStartTagLen(startTagLen);
    e.SetEndTagLen(endTagLen);
    // Sets the flags from scratch, so it comes before LinkAfter, which adds the mark of a first
    // child.
    e.nFlags = iParent ? Elem(iParent).Depth() + 1 : 0;
    if (unended)
        e.nFlags |= MNF_NONENDED;
    LinkAfter(iParent, iBefore, iPos);
    // After adding a child the parent stays current and the child is remembered, so the next
    // AddChildElem goes behind it. After AddElem the new element itself is current.
    if (asChild) {
        m_posChild = iPos;
    } else {
        m_pos = iPos;
        m_posChild = 0;
    }
    m_nodeType = NODE_ELEM;
    m_nodeOffset = m_nodeLength = 0;
    return true;
}

bool CXMLDocument::SetAttrib(const QString &name, int value)
{
    return SetAttrib(name, QString::asprintf("%d", value));
}

// Replaces the value, gives one to a bare name, or appends the attribute if it is absent. The new
// value is written in double quotes whatever the old one had. A refused call leaves the text as it
// was.
bool CXMLDocument::SetAttrib(const QString &name, const QString &value, int escapeFlags)
{
    if ((m_docFlags & DOC_READFILE) || m_nodeType != NODE_ELEM || !m_pos || name.isEmpty())
        return false;
    for (QChar c : name) {
        if (IsBlank(c.unicode()) || c == u'/' || c == u'>' || c == u'<' || c == u'=' || c == u'"'
            || c == u'\'')
            return false;
    }
    const QString quoted = QLatin1Char('"') + EscapeText(value, ESC_ATTRIB | escapeFlags) + QLatin1Char('"');
    const ELEM_POS &e = Elem(m_pos);
    const uint32_t tagEnd = e.nStart + e.StartTagLen() - 1; // the '>'
    const bool emptyElem = !e.EndTagLen() && !(e.nFlags & MNF_NONENDED);
    const uint32_t end = emptyElem ? tagEnd - 1 : tagEnd;
    uint32_t j = e.nStart + 1 + uint32_t(ElemName(m_pos).size());

    uint32_t at = 0, removeLen = 0;
    QString insert;
    bool found = false;
    while (j < end && !found) {
        while (j < end && IsBlank(m_doc[j].unicode()))
            ++j;
        const uint32_t nameStart = j;
        while (j < end && !IsBlank(m_doc[j].unicode()) && m_doc[j] != u'=')
            ++j;
        if (j == nameStart)
            break;
        const bool match = QStringView(m_doc).mid(nameStart, j - nameStart) == name;
        const uint32_t nameEnd = j;
        while (j < end && IsBlank(m_doc[j].unicode()))
            ++j;
        if (j < end && m_doc[j] == u'=') {
            ++j;
            while (j < end && IsBlank(m_doc[j].unicode()))
                ++j;
            const uint32_t vs = j;
            if (j < end && (m_doc[j] == u'"' || m_doc[j] == u'\'')) {
                const QChar q = m_doc[j++];
                while (j < end && m_doc[j] != q)
                    ++j;
                if (j < end)
                    ++j;
            } else {
                while (j < end && !IsBlank(m_doc[j].unicode()))
                    ++j;
            }
            if (match) {
                at = vs;
                // The old quotes are removed with the value. Setting b to 22 in "<a b='1'>"
                // removes 3 characters at offset 5 and inserts 4, so the tag grows from 9 to 10.
                removeLen = j - vs;
                insert = quoted;
                found = true;
            }
        } else if (match) {
            at = nameEnd; // a name without value gets one
            insert = QLatin1Char('=') + quoted;
            found = true;
        }
    }
    if (!found) {
        // In an empty element the attribute goes before the blanks in front of the '/', so "<a />"
        // becomes '<a c="1" />'.
        at = end;
        while (emptyElem && at > e.nStart + 1 && IsBlank(m_doc[at - 1].unicode()))
            --at;
        insert = QLatin1Char(' ') + name + QLatin1Char('=') + quoted;
    }
    // The tag limit is tested before the edit, since the scanner would treat a longer start tag as
    // malformed.
    const int64_t newLen = int64_t(e.StartTagLen()) + insert.size() - removeLen;
    if (newLen > int64_t(kMaxStartTagLength))
        return false;
    const uint32_t iPos = m_pos;
    ReplaceText(at, removeLen, insert);
    // ReplaceText has adjusted the lengths of this element and its ancestors, but does not know
    // about tags.
    Elem(iPos).SetStartTagLen(uint32_t(newLen));
    return true;
}

bool CXMLDocument::RemoveElem()
{
    if ((m_docFlags & DOC_READFILE) || m_nodeType != NODE_ELEM || !m_pos)
        return false;
    const uint32_t iPos = m_pos;
    // A copy, because ReleasePos wipes the record while its links, start and length are still
    // needed below.
    const ELEM_POS e = Elem(iPos);
    const uint32_t iParent = e.iElemParent;
    // Unlink from the parent's list.
    ELEM_POS &p = Elem(iParent);
    uint32_t iPrev = 0;
    // If the first child goes, the next one becomes first and takes over the link to the last
    // child. Otherwise the neighbours are joined, and if the last child goes, the first one must
    // point to the new last.
    if (p.iElemChild == iPos) {
        p.iElemChild = e.iElemNext;
        if (e.iElemNext) {
            Elem(e.iElemNext).iElemPrev = e.iElemPrev;
            Elem(e.iElemNext).nFlags |= MNF_FIRST;
        }
    } else {
        iPrev = e.iElemPrev;
        Elem(iPrev).iElemNext = e.iElemNext;
        if (e.iElemNext)
            Elem(e.iElemNext).iElemPrev = iPrev;
        else
            Elem(p.iElemChild).iElemPrev = iPrev;
    }
    // Release it and everything inside it.
    std::vector<uint32_t> pending {iPos};
    while (!pending.empty()) {
        const uint32_t i = pending.back();
        pending.pop_back();
        // Collect the children before releasing their parent, as the release clears the link to
        // them.
        for (uint32_t c = Elem(i).iElemChild; c; c = Elem(c).iElemNext)
            pending.push_back(c);
        ReleasePos(i);
    }
    uint32_t at = e.nStart, len = e.nLength;
    // Also takes the line break in front, which InsertElem writes before a sibling, so adding and
    // removing one leaves no empty line.
    if (at >= 2 && m_doc[at - 2] == u'\r' && m_doc[at - 1] == u'\n') {
        at -= 2;
        len += 2;
    }
    ReplaceText(at, len, QString());
    // The previous sibling becomes current, or none if the first child was removed. Either way the
    // next FindElement starts with the element behind the removed one, so a loop may find and
    // remove in turn.
    m_pos = iPrev;
    m_posChild = 0;
    m_nodeType = iPrev ? NODE_ELEM : 0;
    return true;
}

// ---------------------------------------------------------------------------
// File mode

namespace {

QString FirstLine(const char *message)
{
    QString s = QString::fromLocal8Bit(message);
    const qsizetype nl = s.indexOf(u'\n');
    return nl < 0 ? s : s.left(nl);
}

// The value of `key` (followed by '=' and an optional quote) in an 8-bit text.
QByteArray ValueAfter(const QByteArray &text, qsizetype from, qsizetype to, const QByteArray &key)
{
    // Only the first occurrence of the key is tried; if no '=' follows it, the result is empty.
    // The search minds case, so callers that want to ignore it pass lower-case text.
    qsizetype k = text.indexOf(key, from);
    if (k < 0 || k >= to)
        return QByteArray();
    k += key.size();
    while (k < to && (text[k] == ' ' || text[k] == '\t'))
        ++k;
    if (k >= to || text[k] != '=')
        return QByteArray();
    ++k;
    while (k < to && (text[k] == ' ' || text[k] == '\t'))
        ++k;
    char quote = 0;
    if (k < to && (text[k] == '"' || text[k] == '\''))
        quote = text[k++];
    const qsizetype vs = k;
    // A quoted value runs to its own quote. An unquoted one also stops at a quote, so a charset
    // inside a content attribute ends where that attribute ends.
    while (k < to && text[k] != quote
           && (quote
               || (text[k] != ' ' && text[k] != ';' && text[k] != '>' && text[k] != '"' && text[k] != '\'')))
        ++k;
    return text.mid(vs, k - vs).trimmed();
}

// The charset that an XML declaration or an HTML meta element names.
QByteArray DeclaredEncoding(const QByteArray &bytes)
{
    // Looks at the first 64 KB only. An XML declaration that names an encoding wins; otherwise
    // meta elements are tried in turn. The name comes back in lower case, which the comparison
    // with "utf-8" in ReadTextFile relies on.
    const QByteArray head = bytes.left(65536);
    if (head.startsWith("<?xml")) {
        const qsizetype end = head.indexOf("?>");
        const QByteArray enc = ValueAfter(head, 0, end < 0 ? head.size() : end, "encoding");
        if (!enc.isEmpty())
            return enc.toLower();
    }
    const QByteArray lower = head.toLower();
    for (qsizetype m = lower.indexOf("<meta"); m >= 0; m = lower.indexOf("<meta", m + 5)) {
        qsizetype end = lower.indexOf('>', m);
        if (end < 0)
            end = lower.size();
        // Only a meta element with http-equiv set to content-type counts; one that has just a
        // charset attribute is passed over.
        if (ValueAfter(lower, m, end, "http-equiv") != "content-type")
            continue;
        const qsizetype content = lower.indexOf("content", m);
        if (content < 0 || content > end)
            continue;
        const qsizetype cs = lower.indexOf("charset", content);
        if (cs < 0 || cs > end)
            continue;
        const QByteArray enc = ValueAfter(lower, cs, end, "charset");
        if (!enc.isEmpty())
            return enc;
    }
    return QByteArray();
}

// Strict check: each lead byte needs its full number of continuation bytes, and the value must be
// a Unicode character in its shortest form. C0 80 fails as too long a form of 0, and ED A0 80
// fails as the surrogate D800. Empty input is valid.
bool IsValidUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        int extra;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// Converts with iconv; every sequence that cannot be converted is replaced
// (U+FFFD into UTF-16, '?' out of it) and counted in `losses`.
bool IconvConvert(const QByteArray &in, const char *from, const char *to, QByteArray &out, qsizetype &losses,
                  bool toUtf16)
{
    // An unknown charset name fails here, before the output is touched; this is the one case that
    // returns false. Input that cannot be converted is counted as a loss instead.
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return false;
    out.clear();
    losses = 0;
    QByteArray buffer(qMax<qsizetype>(64, in.size() * 4 + 16), Qt::Uninitialized);
    char *inp = const_cast<char *>(in.constData());
    size_t inLeft = size_t(in.size());
    const int unit = toUtf16 ? 0 : 2; // input unit when converting out of UTF-16
    while (inLeft > 0) {
        char *outp = buffer.data();
        size_t outLeft = size_t(buffer.size());
        const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        out.append(buffer.constData(), buffer.size() - qsizetype(outLeft));
        if (r != size_t(-1))
            break;
        // The output buffer is full. iconv has moved the input pointer on, and the bytes so far
        // are already appended, so the loop goes on with the rest.
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL: replace one unit of input and go on.
        ++losses;
        // One input byte is given up for each U+FFFD, so reading can find its way back at the next
        // valid byte. The bytes appended are little-endian, to match the UTF-16LE target of the
        // callers.
        if (toUtf16) {
            out.append("\xFD\xFF", 2); // U+FFFD, little-endian
            ++inp;
            --inLeft;
        } else {
            out.append('?');
            size_t skip = std::min<size_t>(inLeft, size_t(unit));
            // A surrogate pair counts as one character.
            if (inLeft >= 4) {
                // A high surrogate takes the unit after it along, so a character outside the
                // target charset gives one '?' and not two.
                const uint16_t u = uint16_t(uint8_t(inp[0]) | (uint8_t(inp[1]) << 8));
                if (u >= 0xD800 && u <= 0xDBFF)
                    skip = 4;
            }
            inp += skip;
            inLeft -= skip;
        }
    }
    // Flush any shift state.
    char *outp = buffer.data();
    size_t outLeft = size_t(buffer.size());
    // A call without input makes iconv write what a stateful charset, such as ISO-2022-JP, needs
    // to return to its initial state.
    iconv(cd, nullptr, nullptr, &outp, &outLeft);
    out.append(buffer.constData(), buffer.size() - qsizetype(outLeft));
    iconv_close(cd);
    return true;
}

// Builds each unit from two bytes by hand, so it does not depend on the byte order of the machine.
// An odd last byte is dropped, and surrogates pass through unchanged.
QString FromUtf16Bytes(const QByteArray &bytes, bool bigEndian)
{
    QString s;
    s.resize(bytes.size() / 2);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const uint8_t a = uint8_t(bytes[2 * i]), b = uint8_t(bytes[2 * i + 1]);
        s[i] = QChar(char16_t(bigEndian ? (a << 8) | b : (b << 8) | a));
    }
    return s;
}

} // namespace

bool CXMLDocument::ReadTextFile(const QString &path, QString &text, QString *result, QString *encoding)
{
    QString res;
    text.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        AppendResult(res, QStringLiteral("file_error"), QStringLiteral("msg"),
                     FirstLine(std::strerror(errno)), QString(), 0, -1);
        if (result)
            *result = res;
        return false;
    }
    QByteArray bytes = file.readAll();
    // Taken before a byte order mark is removed, so the reported length is that of the file in
    // bytes.
    const qsizetype fileLength = bytes.size();
    QString enc;
    qsizetype losses = 0;
    auto startsWith = [&](const char *bom, int n) {
        return bytes.size() >= n && std::memcmp(bytes.constData(), bom, n) == 0;
    };
    // The four-byte marks must be tested first, because the UTF-32LE mark FF FE 00 00 begins with
    // the UTF-16LE mark FF FE.
    if (startsWith("\xFF\xFE\x00\x00", 4) || startsWith("\x00\x00\xFE\xFF", 4)) {
        enc = bytes[0] ? QStringLiteral("UTF-32LE") : QStringLiteral("UTF-32BE");
        QByteArray out;
        IconvConvert(bytes.mid(4), enc.toLatin1().constData(), "UTF-16LE", out, losses, true);
        text = FromUtf16Bytes(out, false);
    } else if (startsWith("\xFF\xFE", 2) || startsWith("\xFE\xFF", 2)) {
        const bool big = bytes[0] == '\xFE';
        enc = big ? QStringLiteral("UTF-16BE") : QStringLiteral("UTF-16LE");
        if (big)
            AppendResult(res, QStringLiteral("endian_swap"), QString(), QString(), QString(), 0, -1);
        // Without a mark, UTF-16 is recognised below by "<?" with a zero byte beside each
        // character; nothing is cut off in that case.
        text = FromUtf16Bytes(bytes.mid(2), big);
    } else if (startsWith("<\0?\0", 4) || startsWith("\0<\0?", 4)) {
        const bool big = bytes[0] == '\0';
        enc = big ? QStringLiteral("UTF-16BE") : QStringLiteral("UTF-16LE");
        if (big)
            AppendResult(res, QStringLiteral("endian_swap"), QString(), QString(), QString(), 0, -1);
        text = FromUtf16Bytes(bytes, big);
    } else {
        if (startsWith("\xEF\xBB\xBF", 3))
            bytes.remove(0, 3);
        QByteArray declared = DeclaredEncoding(bytes);
        if (declared.isEmpty()) {
            const bool utf8 = IsValidUtf8(bytes);
            AppendResult(res, QStringLiteral("utf8_detection"), QStringLiteral("encoding"),
                         utf8 ? QStringLiteral("UTF-8") : QStringLiteral("none"), QString(), 0, -1);
            declared = "utf-8"; // the 8-bit code page of this system is UTF-8
        }
        enc = QString::fromLatin1(declared);
        if (declared == "utf-8" || declared == "utf8") {
            // The decoder gives no count, so 1 only says that something was lost.
            if (!IsValidUtf8(bytes))
                losses = 1;
            text = QString::fromUtf8(bytes);
        } else {
            QByteArray out;
            if (IconvConvert(bytes, declared.constData(), "UTF-16LE", out, losses, true)) {
                text = FromUtf16Bytes(out, false);
                AppendResult(res, QStringLiteral("converted_from"), QStringLiteral("encoding"), enc,
                             QString(), 0, -1);
            } else {
                // An unknown charset: read it as this system's 8-bit code page.
                text = QString::fromUtf8(bytes);
                losses = IsValidUtf8(bytes) ? 0 : 1;
                AppendResult(res, QStringLiteral("converted_from"), QStringLiteral("encoding"),
                             QStringLiteral("UTF-8"), QString(), 0, -1);
            }
        }
    }
    if (losses)
        AppendResult(res, QStringLiteral("conversion_loss"), QString(), QString(), QStringLiteral("count"),
                     losses, -1);
    AppendResult(res, QStringLiteral("read"), QStringLiteral("encoding"), enc, QStringLiteral("length"),
                 fileLength, -1);
    // Counted after decoding, when a zero is a real character and not half of a UTF-16 unit.
    const qsizetype nulls = text.count(QChar(u'\0'));
    if (nulls) {
        text.remove(QChar(u'\0'));
        AppendResult(res, QStringLiteral("nulls_removed"), QString(), QString(), QStringLiteral("count"),
                     nulls, -1);
    }
    if (result)
        *result = res;
    if (encoding)
        *encoding = enc;
    return true;
}

bool CXMLDocument::WriteTextFile(const QString &path, const QString &text, QString *result, QString *encoding)
{
    QString res;
    // The encoding is only read here; a null pointer or an empty name means UTF-8.
    const QString enc = (encoding && !encoding->isEmpty()) ? *encoding : QStringLiteral("UTF-8");
    const QString lower = enc.toLower();
    QByteArray bytes;
    qsizetype losses = 0;
    if (lower == u"utf-8" || lower == u"utf8") {
        bytes = text.toUtf8();
    } else {
        QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        // Convert before the file is opened, because opening empties it: with an unknown encoding
        // an existing file keeps its content.
        if (!IconvConvert(utf16, "UTF-16LE", enc.toLatin1().constData(), bytes, losses, false)) {
            AppendResult(res, QStringLiteral("file_error"), QStringLiteral("msg"),
                         QStringLiteral("unknown encoding ") + enc, QString(), 0, -1);
            if (result)
                *result = res;
            return false;
        }
        AppendResult(res, QStringLiteral("converted_to"), QStringLiteral("encoding"), enc, QString(), 0, -1);
        if (losses)
            AppendResult(res, QStringLiteral("conversion_loss"), QString(), QString(),
                         QStringLiteral("count"), losses, -1);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        AppendResult(res, QStringLiteral("file_error"), QStringLiteral("msg"),
                     FirstLine(std::strerror(errno)), QString(), 0, -1);
        if (result)
            *result = res;
        return false;
    }
    const qint64 written = file.write(bytes);
    // Flushing hands buffered bytes to the system now, so that a write error shows up here and not
    // when the file closes.
    const bool ok = written == bytes.size() && file.flush();
    if (!ok)
        AppendResult(res, QStringLiteral("truncation_error"), QString(), QString(), QStringLiteral("length"),
                     std::max<qint64>(written, 0), -1);
    else
        AppendResult(res, QStringLiteral("write"), QStringLiteral("encoding"), enc, QStringLiteral("length"),
                     bytes.size(), -1);
    if (result)
        *result = res;
    return ok;
}

// The mode must be exactly one of the two flags; both together are refused, and so is a second
// Open before Close.
bool CXMLDocument::Open(const QString &path, uint32_t mode)
{
    if (m_docFlags & (DOC_READFILE | DOC_WRITEFILE))
        return false;
    if (mode == DOC_READFILE) {
        QString text, fileResult, enc;
        const bool ok = ReadTextFile(path, text, &fileResult, &enc);
        // Runs before the read flag is set, since SetDocumentText refuses to work in file mode. If
        // reading failed, the text is empty and the old document is gone.
        SetDocumentText(text);
        // Parsing has cleared the result, so the file's report is put in front of the parser's.
        // Ill-formed text does not make Open fail.
        m_result = fileResult + m_result;
        if (!ok)
            return false;
        m_encoding = enc;
        m_filePath = path;
        m_docFlags |= DOC_READFILE;
        return true;
    }
    if (mode == DOC_WRITEFILE) {
        // Opened just to learn at once whether the file can be written, which also empties it. The
        // text itself is written by Close.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_result.clear();
            AppendResult(m_result, QStringLiteral("file_error"), QStringLiteral("msg"),
                         FirstLine(std::strerror(errno)), QString(), 0, -1);
            return false;
        }
        SetDocumentText(QString());
        m_result.clear();
        // The encoding of a file read earlier is kept, so reading one file and then writing
        // another uses the same encoding.
        if (m_encoding.isEmpty())
            m_encoding = QStringLiteral("UTF-8");
        m_filePath = path;
        m_docFlags |= DOC_WRITEFILE;
        return true;
    }
    return false;
}

// In write mode this writes the whole text and replaces the result with the writer's report. The
// mode ends even if writing fails, so a second Close returns false without a new attempt; the text
// stays in memory.
bool CXMLDocument::Close()
{
    if (!(m_docFlags & (DOC_READFILE | DOC_WRITEFILE)))
        return false;
    bool ok = true;
    if (m_docFlags & DOC_WRITEFILE)
        ok = WriteTextFile(m_filePath, m_doc, &m_result, &m_encoding);
    m_docFlags &= ~(DOC_READFILE | DOC_WRITEFILE);
    m_filePath.clear();
    return ok;
}
