/*
 * Reads a text file of translated interface texts, divided into sections, into tables keyed by
 * numeric id. Load limits the size and passes the bytes to Parse, whose parser decodes them and
 * hands each line to Line. A header line selects the section through Header; other lines are
 * stored according to m_section and m_sectionID, which carry the state from line to line. Most
 * entries go into the result as they are read, but a menu is gathered in the parser and stored by
 * EndSection, so every section has to be closed through it.
 */
#include "util/LanguageFile.h"

#include "platform/TraceSink.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

constexpr unsigned int kMaxID = 0xFFFF; // resource and language ids are 16-bit

// None reports each entry it meets; Skipped drops entries silently, because the bad header has
// already been reported.
enum class Section { None, Skipped, Language, Strings, Menu, Dialog, Icons, Bitmaps, Toolbar, Accelerators };

// Accepts plain decimal digits only, with no sign or blanks, and leaves out untouched on failure.
bool ParseID(QStringView text, unsigned int &out)
{
    // Five digits keep the sum at 99999 or less, so it cannot overflow. Leading zeros count:
    // "00042" gives 42, "000042" is refused.
    if (text.isEmpty() || text.size() > 5)
        return false;
    unsigned int value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value > kMaxID)
        return false;
    out = value;
    return true;
}

} // namespace

// Reads one file line by line; every problem is one trace line naming the file
// and the line, and parsing goes on with the next line.
class CLanguageFileParser
{
public:
    CLanguageFileParser(CLanguageFile &file, const QString &sourceName)
        : m_file(file)
        , m_source(sourceName)
    {
    }

    void Run(const QByteArray &bytes)
    {
        // Stateless makes a character cut off at the end of the bytes an error instead of keeping
        // it for a further call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(bytes);
        if (decoder.hasError())
            Problem(0, "text is not valid UTF-8; damaged characters are replaced");
        // The lines are views into text, which has to stay alive and unchanged during the loop.
        const QList<QStringView> lines = QStringView(text).split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            m_line = int(i + 1);
            // Trimming also removes the "\r" of Windows line ends.
            Line(lines[i].trimmed());
        }
        // Without this a menu that is the last section would never reach the file.
        EndSection();
    }

private:
    void Problem(int line, const char *what)
    {
        ++m_file.m_nProblems;
        platform::TraceSink::Write(QStringLiteral("CLanguageFile::Parse-%1 %2: %3\r\n")
                                       .arg(line)
                                       .arg(m_source.isEmpty() ? QStringLiteral("language file") : m_source,
                                            QString::fromLatin1(what)));
    }
    void Problem(const char *what) { Problem(m_line, what); }

    void Line(QStringView line)
    {
        // Tested before the section is looked at, so comments and blank lines are allowed
        // anywhere, menus included.
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            return;
        if (line.startsWith(u'[')) {
            Header(line);
            return;
        }
        // Menus and toolbars have lines without "=", such as "separator", so they are handled
        // before KeyValue could report those.
        switch (m_section) {
        case Section::None:
            Problem("entry outside a section");
            return;
        case Section::Skipped:
            return;
        case Section::Menu:
            MenuLine(line);
            return;
        case Section::Toolbar:
            ToolbarLine(line);
            return;
        default:
            break;
        }
        QStringView key;
        QString value;
        if (!KeyValue(line, key, value))
            return;
        // The keys here are words, so this comes before the id check.
        if (m_section == Section::Language) {
            LanguageEntry(key, value);
            return;
        }
        // Id 0 is accepted for these tables, unlike for menu and toolbar commands.
        unsigned int id = 0;
        if (!ParseID(key, id)) {
            Problem("the id is not a number from 0 to 65535");
            return;
        }
        switch (m_section) {
        case Section::Strings:
            Store(m_file.m_strings, id, value);
            break;
        case Section::Dialog:
            // A second section for the same dialog adds to the first one's table, whereas a
            // repeated menu or toolbar replaces the earlier one. Accelerators behave like dialogs.
            Store(m_file.m_dialogs[m_sectionID], id, value);
            break;
        case Section::Icons:
            Store(m_file.m_icons, id, value);
            break;
        case Section::Bitmaps:
            Store(m_file.m_bitmaps, id, value);
            break;
        case Section::Accelerators:
            Store(m_file.m_accelerators[m_sectionID], id, value);
            break;
        default:
            break;
        }
    }

    void Store(QHash<unsigned int, QString> &table, unsigned int id, const QString &value)
    {
        if (table.contains(id))
            Problem("the id appears twice; the later entry is used");
        table.insert(id, value);
    }

    void Header(QStringView line)
    {
        // Has to come first: it stores the finished menu under the old m_sectionID, which ParseID
        // below overwrites.
        EndSection();
        // Set in advance, so that every early return leaves the entries that follow ignored.
        m_section = Section::Skipped;
        if (!line.endsWith(u']')) {
            Problem("section header without \"]\"; the section is skipped");
            return;
        }
        const QStringView inner = line.mid(1, line.size() - 2).trimmed();
        // "[Menu 128]" gives the name "Menu" and the id text "128"; without a blank the id text is
        // empty.
        const qsizetype blank = inner.indexOf(u' ');
        const QStringView name = blank < 0 ? inner : inner.left(blank);
        const QStringView idText = blank < 0 ? QStringView() : inner.mid(blank + 1).trimmed();
        struct Named
        {
            const char16_t *name;
            Section section;
            bool withID;
        };
        static const Named kSections[] = {
            {u"Language", Section::Language, false}, {u"Strings", Section::Strings, false},
            {u"Icons", Section::Icons, false},       {u"Bitmaps", Section::Bitmaps, false},
            {u"Menu", Section::Menu, true},          {u"Dialog", Section::Dialog, true},
            {u"Toolbar", Section::Toolbar, true},    {u"Accelerators", Section::Accelerators, true},
        };
        for (const Named &entry : kSections) {
            if (name.compare(QStringView(entry.name), Qt::CaseInsensitive) != 0)
                continue;
            // The first test refuses "[Menu]" and "[Strings 5]", where the presence of an id is
            // wrong; the second refuses "[Menu x]", where the id cannot be read.
            if (entry.withID != !idText.isEmpty() || (entry.withID && !ParseID(idText, m_sectionID))) {
                Problem(entry.withID ? "section without a valid id; it is skipped"
                                     : "section takes no id; it is skipped");
                return;
            }
            // Indexing the dialog or accelerator table creates its entry, so a section without any
            // lines is still present in the result.
            m_section = entry.section;
            if (m_section == Section::Menu)
                BeginMenu();
            else if (m_section == Section::Toolbar)
                BeginToolbar();
            else if (m_section == Section::Dialog)
                m_file.m_dialogs[m_sectionID];
            else if (m_section == Section::Accelerators)
                m_file.m_accelerators[m_sectionID];
            return;
        }
        Problem("unknown section; it is skipped");
    }

    // "key = value"; a value in double quotes keeps its outer blanks and reads the
    // escapes \" \\ \n \t; any other value is taken as it stands, trimmed.
    bool KeyValue(QStringView line, QStringView &key, QString &value)
    {
        // The first "=" divides the line, so the value may contain more of them.
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            Problem("line without \"=\"");
            return false;
        }
        key = line.left(equals).trimmed();
        const QStringView raw = line.mid(equals + 1).trimmed();
        value.clear();
        if (!raw.startsWith(u'"')) {
            value = raw.toString();
            return true;
        }
        qsizetype i = 1;
        for (; i < raw.size(); ++i) {
            const QChar c = raw[i];
            if (c == u'"')
                break;
            // Taking the next character here keeps \" from ending the text. An unknown escape
            // loses only its backslash, and a backslash that ends the line is kept as it is.
            if (c == u'\\' && i + 1 < raw.size()) {
                const QChar next = raw[++i];
                value += next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
                continue;
            }
            value += c;
        }
        // The loop stops on the closing quote, so reaching the end means there was none. Both
        // problems are only reported; the entry is still used.
        if (i >= raw.size())
            Problem("quoted text without its closing quote; the text up to the line end is used");
        else if (i + 1 < raw.size())
            Problem("characters after the closing quote are ignored");
        return true;
    }

    void LanguageEntry(QStringView key, const QString &value)
    {
        if (key.compare(u"ID", Qt::CaseInsensitive) != 0)
            return; // other entries (the language's own name) are for translators
        unsigned int id = 0;
        // On failure m_wLangID keeps the value it had.
        if (!ParseID(value, id) || id == 0) {
            Problem("language id is not a number from 1 to 65535");
            return;
        }
        // ParseID has limited the id to 65535, so the narrowing loses nothing.
        m_file.m_wLangID = quint16(id);
    }

    // Menus: "popup = text" opens a popup, "end" closes it, "separator", and
    // "<command id> = text".
    void BeginMenu()
    {
        // Only reported here; the earlier menu is replaced when EndSection inserts the new one.
        if (m_file.m_menus.contains(m_sectionID))
            Problem("the menu appears twice; the later one is used");
        m_menu.clear();
        m_open.clear();
    }

    // The list that new items join: the innermost open popup's, or the menu itself. The reference
    // must not be kept across a change to m_open.
    QList<LANGUAGE_MENU_ITEM> &CurrentItems() { return m_open.isEmpty() ? m_menu : m_open.last().items; }

    void MenuLine(QStringView line)
    {
        if (line.compare(u"end", Qt::CaseInsensitive) == 0) {
            // Inside a skipped popup each "end" closes a skipped level first. Two skipped popups,
            // one within the other, take two ends before the next one closes a popup that is kept.
            if (m_skippedDepth > 0) {
                --m_skippedDepth;
            } else if (m_open.isEmpty()) {
                Problem("\"end\" without an open popup");
            } else {
                // Taken off the stack first, so that CurrentItems then names the parent and not
                // the popup itself.
                LANGUAGE_MENU_ITEM popup = m_open.takeLast();
                CurrentItems().append(std::move(popup));
            }
            return;
        }
        if (line.compare(u"separator", Qt::CaseInsensitive) == 0) {
            if (m_skippedDepth == 0)
                CurrentItems().append(LANGUAGE_MENU_ITEM {LANGUAGE_MENU_ITEM::Separator, 0, {}, {}});
            return;
        }
        QStringView key;
        QString value;
        if (!KeyValue(line, key, value))
            return;
        if (key.compare(u"popup", Qt::CaseInsensitive) == 0) {
            // Popups inside a skipped one are counted too, to pair with their own "end"; only the
            // outermost is reported.
            if (m_skippedDepth > 0 || m_open.size() >= CLanguageFile::kMaxMenuDepth) {
                if (m_skippedDepth++ == 0)
                    Problem("popups nested too deep; this popup is skipped");
                return;
            }
            // The popup joins its parent's items only when it is closed; until then it collects
            // its own on the stack.
            m_open.append(LANGUAGE_MENU_ITEM {LANGUAGE_MENU_ITEM::Popup, 0, value, {}});
            return;
        }
        unsigned int id = 0;
        // Checked even inside a skipped popup, so a wrong id there is still reported though the
        // item is dropped.
        if (!ParseID(key, id) || id == 0) {
            Problem("menu command id is not a number from 1 to 65535");
            return;
        }
        if (m_skippedDepth == 0)
            CurrentItems().append(LANGUAGE_MENU_ITEM {LANGUAGE_MENU_ITEM::Command, id, value, {}});
    }

    void BeginToolbar()
    {
        if (m_file.m_toolbars.contains(m_sectionID))
            Problem("the toolbar appears twice; the later one is used");
        // Inserting an empty list discards the buttons of an earlier toolbar with this id, so the
        // two are not mixed.
        m_file.m_toolbars.insert(m_sectionID, {});
    }

    void ToolbarLine(QStringView line)
    {
        // Buttons go straight into the file's table, so a toolbar needs no work when its section
        // ends.
        QList<LANGUAGE_TOOLBAR_BUTTON> &buttons = m_file.m_toolbars[m_sectionID];
        if (line.compare(u"separator", Qt::CaseInsensitive) == 0) {
            // A default-built button holds the separator's place in the order.
            buttons.append(LANGUAGE_TOOLBAR_BUTTON());
            return;
        }
        QStringView key;
        QString value;
        if (!KeyValue(line, key, value))
            return;
        unsigned int id = 0;
        if (!ParseID(key, id) || id == 0) {
            Problem("toolbar command id is not a number from 1 to 65535");
            return;
        }
        buttons.append(LANGUAGE_TOOLBAR_BUTTON {id, value});
    }

    // A section ends at the next header or at the end of the file; popups still
    // open there were cut off (a truncated file) and are closed with what they hold.
    void EndSection()
    {
        if (m_section == Section::Menu) {
            if (!m_open.isEmpty() || m_skippedDepth > 0)
                Problem("menu ends inside a popup; the open popups are closed");
            // Closes from the inside out: with B open inside A, B is added to A and then A to the
            // menu.
            while (!m_open.isEmpty()) {
                LANGUAGE_MENU_ITEM popup = m_open.takeLast();
                CurrentItems().append(std::move(popup));
            }
            m_file.m_menus.insert(m_sectionID, m_menu);
        }
        m_menu.clear();
        // A menu cut off inside a skipped popup would otherwise make the next menu drop its items.
        m_skippedDepth = 0;
        m_section = Section::None;
    }

    // Held by reference, so the file object has to outlive the parser.
    CLanguageFile &m_file;
    const QString m_source;
    int m_line = 0;
    Section m_section = Section::None;
    // Set by headers that take an id; in other sections it may still hold an earlier one.
    unsigned int m_sectionID = 0;
    QList<LANGUAGE_MENU_ITEM> m_menu;
    QList<LANGUAGE_MENU_ITEM> m_open; // popups being read, outermost first
    // Levels open from the first popup that was too deep; while above 0, menu items are dropped.
    int m_skippedDepth = 0;
};

// Comparing items calls this operator again for each child, so whole menu trees are compared,
// order included.
bool LANGUAGE_MENU_ITEM::operator==(const LANGUAGE_MENU_ITEM &other) const
{
    return kind == other.kind && nCommandID == other.nCommandID && strText == other.strText
        && items == other.items;
}

// Has no failure result: damaged text gives a file with whatever could be read and a count of the
// problems.
CLanguageFile CLanguageFile::Parse(const QByteArray &text, const QString &sourceName)
{
    CLanguageFile file;
    CLanguageFileParser(file, sourceName).Run(text);
    return file;
}

// The old contents are dropped first, so a failed load leaves an empty object. True means the file
// was read, even if Parse found problems in it.
bool CLanguageFile::Load(const QString &path)
{
    *this = CLanguageFile();
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly)) {
        platform::TraceSink::Write(QStringLiteral("CLanguageFile::Load-1 %1: cannot be read\r\n").arg(path));
        return false;
    }
    if (input.size() > kMaxFileBytes) {
        platform::TraceSink::Write(
            QStringLiteral("CLanguageFile::Load-2 %1: larger than a language file can be\r\n").arg(path));
        return false;
    }
    // Asks for one byte more than allowed, which exposes a file that grew after the size check or
    // whose size is not reported correctly.
    const QByteArray bytes = input.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes)
        return false;
    *this = Parse(bytes, QFileInfo(path).fileName());
    return true;
}

// Null when there is no such menu; an empty menu gives a pointer to an empty list. The pointer
// leads into this object's table, so it must not be used after the object is reloaded or
// destroyed.
const QList<LANGUAGE_MENU_ITEM> *CLanguageFile::GetMenu(unsigned int nID) const
{
    const auto it = m_menus.constFind(nID);
    return it == m_menus.cend() ? nullptr : &it.value();
}

// An unknown dialog and an unknown control both give an empty text, just as an entry with no text
// does.
QString CLanguageFile::GetDialogText(unsigned int nDialogID, unsigned int nControlID) const
{
    const auto it = m_dialogs.constFind(nDialogID);
    return it == m_dialogs.cend() ? QString() : it.value().value(nControlID);
}

// The pointer has the same limits as the one from GetMenu, and null again means that the file has
// no such section.
const QList<LANGUAGE_TOOLBAR_BUTTON> *CLanguageFile::GetToolbar(unsigned int nID) const
{
    const auto it = m_toolbars.constFind(nID);
    return it == m_toolbars.cend() ? nullptr : &it.value();
}
