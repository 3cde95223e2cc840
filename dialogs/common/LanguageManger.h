#pragma once

#include "util/LanguageFile.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QLocale>
#include <QPixmap>
#include <QString>
#include <memory>

class QWidget;

// One language file found in Translations/.
struct LANGUAGE_DLL
{
    unsigned int nMenuID = 0; // the language-menu command of the language, 0 when not in the table
    QString strPath;          // full path of the file
};

// Finds the language files in the program folder's Translations/, knows the
// language of each, makes one of them the source of every text, menu and picture
// of the main program, and remembers the choice as "LanguageID" in the registry.
// The application object owns the one instance; the download main window
// switches the language at run time through the language menu.
//
// While no file is loaded, everything comes from the program itself: the
// built-in English file (CEnglishText) answers for texts, menus, toolbars,
// dialogs and pictures alike, its pictures read from Translations/.
class CLanguageManger
{
public:
    // The six languages of the language menu (menu command id, language id).
    struct LANGUAGE_MENU_ENTRY
    {
        unsigned int nMenuID;
        quint16 wLangID;
    };
    static const LANGUAGE_MENU_ENTRY kMenuLanguages[6];
    // The display name of a language is the text with id menu command id + 1000.
    static constexpr unsigned int kLanguageNameOffset = 1000;
    static constexpr quint16 kDefaultLangID = 1033;

    // Reads "LanguageID" (1033 when missing, written back; 0 reads as 1033) and
    // scans Translations/.
    CLanguageManger();
    // Writes the current language back as "LanguageID"; the loaded file is dropped.
    virtual ~CLanguageManger();
    CLanguageManger(const CLanguageManger &) = delete;
    CLanguageManger &operator=(const CLanguageManger &) = delete;

    quint16 GetLangID() const { return m_wLangID; }
    const QHash<quint16, LANGUAGE_DLL> &GetLanguages() const { return m_languages; }
    bool LookupLanguage(quint16 wLangID, LANGUAGE_DLL &out) const;

    // The start-up choice: the registry's language, mapped through the language
    // menu table so that only its six languages qualify, is loaded when a file of
    // it was found, and the locale follows; otherwise nothing is loaded and no
    // other language stands in.
    bool LoadStartupLanguage();

    // Makes that file the source of every text (CLanguageText included). On
    // failure no file is loaded, the language becomes 0 and the texts come from
    // the program's own table again.
    bool LoadLanguage(const QString &path);

    // The text with that id from the loaded file (from the program's own table
    // when none is loaded); empty when there is none.
    QString LoadString(unsigned int nID) const;
    // String menu id + 1000 of the loaded file; empty for a language outside the table.
    QString GetLanguageName(quint16 wLangID) const;
    // Arabic (1025) or Hebrew (1037).
    bool IsRightToLeft() const;
    // Lays the window, its descendants and the top-level windows it owns out
    // right to left (flag set) or left to right.
    static void SetRightToLeftLayout(QWidget *window, bool bRightToLeft);

    // The two directions of the language-menu table; 0 when not found.
    static quint16 MenuIdToLangId(unsigned int nMenuID);
    static unsigned int LangIdToMenuId(quint16 wLangID);

    // What the rest of the windows read from the loaded file.
    QList<LANGUAGE_MENU_ITEM> LoadMenu(unsigned int nID) const;
    QList<LANGUAGE_TOOLBAR_BUTTON> LoadToolbar(unsigned int nID) const;
    QString GetDialogText(unsigned int nDialogID, unsigned int nControlID) const;
    // Command id -> key sequence text of an accelerator table.
    QHash<unsigned int, QString> LoadAccelerators(unsigned int nID) const;
    // Icons and bitmaps by id; a null icon or pixmap when the file has none or its
    // picture cannot be found.
    QIcon LoadIcon(unsigned int nID) const;
    QPixmap LoadBitmap(unsigned int nID) const;
    // The full path of a bitmap's file, for pictures decoded by their user
    // (animations); empty when the file names none or a theme icon.
    QString GetBitmapPath(unsigned int nID) const;
    // A picture entry as the language files write it, for the toolbars too.
    QIcon LoadPicture(const QString &entry) const;

    // The locale that number and date formatting follow for a language id; the C
    // library's LC_NUMERIC is never changed, so printf-style figures keep ".".
    static QLocale LocaleOf(quint16 wLangID);
    // What the thread locale of a language switch becomes here: the default
    // QLocale and Qt's own texts; the C library's locale stays.
    static void ApplyLocale(quint16 wLangID);
    // After a switch: every window (and each of its widgets) gets
    // QEvent::LanguageChange before this returns and retitles itself.
    static void RetitleWindows();

    // Translations/ in the program folder.
    static QString TranslationsFolder();

private:
    void ScanTranslations();
    // The loaded file, or the built-in English one.
    const CLanguageFile &Source() const;
    // Where the pictures of Source() live.
    QString PictureFolder() const;

    quint16 m_wLangID = kDefaultLangID;
    std::shared_ptr<const CLanguageFile> m_languageFile; // the loaded file, or none
    QString m_languageFolder;                            // folder of the loaded file
    QHash<quint16, LANGUAGE_DLL> m_languages;
};
