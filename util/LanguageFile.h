#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// One entry of a menu in a language file: a command, a separator, or a popup
// with entries of its own.
struct LANGUAGE_MENU_ITEM
{
    enum Kind { Command, Separator, Popup };

    Kind kind = Command;
    unsigned int nCommandID = 0;     // commands only
    QString strText;                 // commands and popups; "&" marks the access key
    QList<LANGUAGE_MENU_ITEM> items; // popups only

    bool operator==(const LANGUAGE_MENU_ITEM &other) const;
};

// One button of a toolbar: its command and its picture; command 0 is a separator.
struct LANGUAGE_TOOLBAR_BUTTON
{
    unsigned int nCommandID = 0;
    QString strPicture;

    bool operator==(const LANGUAGE_TOOLBAR_BUTTON &) const = default;
};

// A language file: the texts, menus, dialog texts, pictures and toolbars of one
// language, by numeric id, in the plain UTF-8 text form that translators edit
// (format in translations/README.md). Pictures are held as written: a file name
// relative to the language file's folder, or "theme:<name>" for an icon of the
// desktop's icon theme.
//
// The file comes from outside the program, so parsing never fails as a whole: a
// line that cannot be read is reported as a trace line and skipped, and a file
// that ends inside a menu keeps what it had read up to there.
class CLanguageFile
{
public:
    // A file larger than this is not a language file; reading it is refused.
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
    // Popups nest at most this deep; deeper entries are skipped.
    static constexpr int kMaxMenuDepth = 8;

    // Parses the text; `sourceName` names the file in trace lines.
    static CLanguageFile Parse(const QByteArray &text, const QString &sourceName = QString());
    // Reads and parses a file; false (and an empty file of language 0) when it
    // cannot be read or is too large.
    bool Load(const QString &path);

    // The language id of the file's [Language] section; 0 when it has none.
    quint16 GetLangID() const { return m_wLangID; }
    // The text with that id; empty when the file has none.
    QString LoadString(unsigned int nID) const { return m_strings.value(nID); }
    bool HasString(unsigned int nID) const { return m_strings.contains(nID); }
    // The top-level entries of a menu; null when the file has no such menu.
    const QList<LANGUAGE_MENU_ITEM> *GetMenu(unsigned int nID) const;
    // The text of a dialog's control (control 0 is the dialog's caption).
    QString GetDialogText(unsigned int nDialogID, unsigned int nControlID) const;
    bool HasDialog(unsigned int nDialogID) const { return m_dialogs.contains(nDialogID); }
    QString GetIconFile(unsigned int nID) const { return m_icons.value(nID); }
    QString GetBitmapFile(unsigned int nID) const { return m_bitmaps.value(nID); }
    const QList<LANGUAGE_TOOLBAR_BUTTON> *GetToolbar(unsigned int nID) const;
    // The keys of an accelerator table, command id -> key sequence in Qt's
    // portable text form ("Ctrl+T", "Alt+Left"); empty when the file has no table.
    QHash<unsigned int, QString> GetAccelerators(unsigned int nID) const { return m_accelerators.value(nID); }

    // What the file holds, for the completeness check and the fuzz target.
    QList<unsigned int> StringIDs() const { return m_strings.keys(); }
    QList<unsigned int> MenuIDs() const { return m_menus.keys(); }
    QList<unsigned int> ToolbarIDs() const { return m_toolbars.keys(); }
    QList<unsigned int> DialogIDs() const { return m_dialogs.keys(); }
    QList<unsigned int> AcceleratorIDs() const { return m_accelerators.keys(); }
    QList<unsigned int> DialogControlIDs(unsigned int nDialogID) const
    {
        return m_dialogs.value(nDialogID).keys();
    }
    // Lines that could not be read while parsing.
    int GetProblemCount() const { return m_nProblems; }

private:
    friend class CLanguageFileParser;

    quint16 m_wLangID = 0;
    QHash<unsigned int, QString> m_strings;
    QHash<unsigned int, QList<LANGUAGE_MENU_ITEM>> m_menus;
    QHash<unsigned int, QHash<unsigned int, QString>> m_dialogs;
    QHash<unsigned int, QString> m_icons;
    QHash<unsigned int, QString> m_bitmaps;
    QHash<unsigned int, QList<LANGUAGE_TOOLBAR_BUTTON>> m_toolbars;
    QHash<unsigned int, QHash<unsigned int, QString>> m_accelerators;
    int m_nProblems = 0;
};
