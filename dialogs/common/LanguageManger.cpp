/*
 * Makes one language file the source of texts, menus and pictures, with the built-in English file
 * behind it. The constructor reads the stored id and scans the folder; LoadStartupLanguage or
 * LoadLanguage then sets m_languageFile and the process-wide CLanguageText source, which have to
 * change together. The getters go through Source(), so they need no check for a loaded file.
 * LoadLanguage changes neither locale nor windows: a run-time switch also needs ApplyLocale and
 * then RetitleWindows, in that order.
 */
#include "dialogs/common/LanguageManger.h"

#include "dialogs/common/QtTranslations.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "platform/TraceSink.h"
#include "util/EnglishText.h"
#include "util/LanguageText.h"
#include "util/RegistryRoutines.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWidget>
#include <mutex>

namespace {

const QString kSettingsKey = QStringLiteral("Software\\Quarn Software\\QuarnDM");
const QString kLanguageValue = QStringLiteral("LanguageID");
const QString kFilePattern = QStringLiteral("*.lang");
const QString kThemePrefix = QStringLiteral("theme:");
const QString kFallbackTheme = QStringLiteral("Adwaita");

// The loaded file as the process-wide text source of the code below the windows.
class CLanguageFileText : public CLanguageText
{
public:
    explicit CLanguageFileText(std::shared_ptr<const CLanguageFile> file)
        : m_file(std::move(file))
    {
    }
    QString LoadString(unsigned int nID) const override { return m_file->LoadString(nID); }
    QString LoadDialogText(unsigned int nDialogID, unsigned int nControlID) const override
    {
        return m_file->GetDialogText(nDialogID, nControlID);
    }

private:
    // Shared ownership keeps the file alive as long as this source exists, even after the manager
    // has dropped it.
    std::shared_ptr<const CLanguageFile> m_file;
};

// Without a desktop theme (no desktop session, a bare window manager) Qt knows
// neither a theme nor where themes live: point it at the XDG icon folders and at
// the theme the program is installed with, once.
void UseInstalledIconTheme()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QStringList paths = QIcon::themeSearchPaths();
        const QStringList installed =
            QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                      QStandardPaths::LocateDirectory);
        // New folders go behind the ones Qt already knows, so those keep precedence.
        for (const QString &path : installed) {
            if (!paths.contains(path))
                paths.append(path);
        }
        QIcon::setThemeSearchPaths(paths);
        // A theme chosen by the desktop is kept; the fallback name below is set in either case,
        // for icons that theme lacks.
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(kFallbackTheme);
        QIcon::setFallbackThemeName(kFallbackTheme);
    });
}

} // namespace

const CLanguageManger::LANGUAGE_MENU_ENTRY CLanguageManger::kMenuLanguages[6] = {
    {35201, 2052}, // Chinese (Simplified)
    {35207, 1033}, // English (United States)
    {35210, 1036}, // French
    {35211, 1031}, // German
    {35216, 1041}, // Japanese
    {35223, 1046}, // Portuguese (Brazil)
};

CLanguageManger::CLanguageManger()
{
    quint32 value = kDefaultLangID;
    HKEY key = nullptr;
    // If the key cannot be opened, value keeps the default of 1033 and start-up goes on.
    if (platform::RegCreateKey(platform::HKEY_CURRENT_USER, kSettingsKey, &key) == platform::ERROR_SUCCESS) {
        RegReadDword(key, kLanguageValue, value, kDefaultLangID);
        platform::RegCloseKey(key);
    }
    m_wLangID = value == 0 ? kDefaultLangID : quint16(value);
    ScanTranslations();
}

CLanguageManger::~CLanguageManger()
{
    // Without a loaded file this manager has no text source installed, so the current one is left
    // alone.
    if (m_languageFile)
        CLanguageText::SetSource(nullptr);
    m_languageFile.reset();
    HKEY key = nullptr;
    if (platform::RegCreateKey(platform::HKEY_CURRENT_USER, kSettingsKey, &key) == platform::ERROR_SUCCESS) {
        // After a failed LoadLanguage this stores 0, which the next constructor turns back into
        // 1033.
        RegWriteDword(key, kLanguageValue, m_wLangID);
        platform::RegCloseKey(key);
    }
    m_languages.clear();
}

QString CLanguageManger::TranslationsFolder()
{
    return platform::Folders::ProgramDir() + QStringLiteral("/Translations");
}

// Every "*.lang" file in name order, so that of two files of one language the
// later name wins on every file system.
void CLanguageManger::ScanTranslations()
{
    m_languages.clear();
    const QDir folder(TranslationsFolder());
    const QFileInfoList files =
        folder.entryInfoList({kFilePattern}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &info : files) {
        CLanguageFile file;
        // Each file is loaded just to learn its id and then discarded; LoadLanguage reads the
        // chosen one again from its path. Id 0 is refused because 0 means "no language" in the
        // rest of the class.
        if (!file.Load(info.absoluteFilePath()) || file.GetLangID() == 0) {
            platform::TraceSink::Write(
                QStringLiteral("CLanguageManger::ScanTranslations-1 %1: no language id; skipped\r\n")
                    .arg(info.fileName()));
            continue;
        }
        // insert replaces an earlier entry of the same id: with a.lang and b.lang both 1036,
        // b.lang stays. A language outside the menu table is kept too, with menu id 0.
        m_languages.insert(file.GetLangID(),
                           LANGUAGE_DLL {LangIdToMenuId(file.GetLangID()), info.absoluteFilePath()});
    }
}

// On a miss, out is left as it was.
bool CLanguageManger::LookupLanguage(quint16 wLangID, LANGUAGE_DLL &out) const
{
    const auto it = m_languages.constFind(wLangID);
    if (it == m_languages.cend())
        return false;
    out = it.value();
    return true;
}

bool CLanguageManger::LoadStartupLanguage()
{
    // The round trip through the menu table is a filter: 1036 becomes 35210 and then 1036 again,
    // while an id outside the table becomes 0 and is refused below.
    const quint16 wLangID = MenuIdToLangId(LangIdToMenuId(m_wLangID));
    LANGUAGE_DLL entry;
    if (wLangID == 0 || !LookupLanguage(wLangID, entry) || !LoadLanguage(entry.strPath))
        return false;
    // LoadLanguage has just set m_wLangID from the file, so the locale follows the id the file
    // states.
    ApplyLocale(m_wLangID);
    return true;
}

bool CLanguageManger::LoadLanguage(const QString &path)
{
    // The old file is dropped before the new one is tried, so a failure does not bring it back:
    // the id becomes 0 and English answers.
    m_languageFile.reset();
    m_languageFolder.clear();
    auto file = std::make_shared<CLanguageFile>();
    if (!file->Load(path)) {
        m_wLangID = 0;
        CLanguageText::SetSource(nullptr);
        return false;
    }
    m_wLangID = file->GetLangID();
    m_languageFile = std::move(file);
    m_languageFolder = QFileInfo(path).absolutePath();
    CLanguageText::SetSource(std::make_shared<CLanguageFileText>(m_languageFile));
    return true;
}

const CLanguageFile &CLanguageManger::Source() const
{
    // A reference to a loaded file holds only until the next LoadLanguage or the end of the
    // manager, which is why the public getters return values, not references.
    return m_languageFile ? *m_languageFile : CEnglishText::File();
}

QString CLanguageManger::PictureFolder() const
{
    // The built-in English names the pictures that ship beside the language files.
    return m_languageFile ? m_languageFolder : TranslationsFolder();
}

QString CLanguageManger::LoadString(unsigned int nID) const
{
    return Source().LoadString(nID);
}

QString CLanguageManger::GetLanguageName(quint16 wLangID) const
{
    const unsigned int menuID = LangIdToMenuId(wLangID);
    // For French, 1036 maps to 35210 and the name is text 36210. The name comes from the current
    // source, so it is in the language now in use.
    return menuID == 0 ? QString() : LoadString(menuID + kLanguageNameOffset);
}

bool CLanguageManger::IsRightToLeft() const
{
    // Neither id is in kMenuLanguages, so LoadStartupLanguage does not load such a file; a direct
    // LoadLanguage can.
    return m_wLangID == 1025 || m_wLangID == 1037;
}

void CLanguageManger::SetRightToLeftLayout(QWidget *window, bool bRightToLeft)
{
    if (!window)
        return;
    const Qt::LayoutDirection direction = bRightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
    window->setLayoutDirection(direction);
    // Owned top-level windows are children too; each is set explicitly, because
    // Qt does not pass the direction on to windows.
    for (QWidget *child : window->findChildren<QWidget *>())
        child->setLayoutDirection(direction);
}

quint16 CLanguageManger::MenuIdToLangId(unsigned int nMenuID)
{
    for (const LANGUAGE_MENU_ENTRY &entry : kMenuLanguages) {
        if (entry.nMenuID == nMenuID)
            return entry.wLangID;
    }
    return 0;
}

unsigned int CLanguageManger::LangIdToMenuId(quint16 wLangID)
{
    for (const LANGUAGE_MENU_ENTRY &entry : kMenuLanguages) {
        if (entry.wLangID == wLangID)
            return entry.nMenuID;
    }
    return 0;
}

QList<LANGUAGE_MENU_ITEM> CLanguageManger::LoadMenu(unsigned int nID) const
{
    // An id the source does not know gives a null pointer, turned here into an empty list.
    const QList<LANGUAGE_MENU_ITEM> *menu = Source().GetMenu(nID);
    return menu ? *menu : QList<LANGUAGE_MENU_ITEM>();
}

QList<LANGUAGE_TOOLBAR_BUTTON> CLanguageManger::LoadToolbar(unsigned int nID) const
{
    const QList<LANGUAGE_TOOLBAR_BUTTON> *toolbar = Source().GetToolbar(nID);
    return toolbar ? *toolbar : QList<LANGUAGE_TOOLBAR_BUTTON>();
}

QString CLanguageManger::GetDialogText(unsigned int nDialogID, unsigned int nControlID) const
{
    return Source().GetDialogText(nDialogID, nControlID);
}

QHash<unsigned int, QString> CLanguageManger::LoadAccelerators(unsigned int nID) const
{
    return Source().GetAccelerators(nID);
}

QIcon CLanguageManger::LoadPicture(const QString &entry) const
{
    if (entry.isEmpty())
        return QIcon();
    // An entry is either a theme icon or a file beside the language file: "theme:edit-copy" asks
    // the theme for "edit-copy". The search paths have to be set before fromTheme looks.
    if (entry.startsWith(kThemePrefix)) {
        // Desktops without a theme of their own, or whose theme lacks an icon,
        // still find it in the theme that the program is installed with.
        UseInstalledIconTheme();
        return QIcon::fromTheme(entry.mid(kThemePrefix.size()));
    }
    const QString path = QDir(PictureFolder()).filePath(entry);
    // The existence test makes a missing file give a null icon.
    return QFileInfo::exists(path) ? QIcon(path) : QIcon();
}

QIcon CLanguageManger::LoadIcon(unsigned int nID) const
{
    return LoadPicture(Source().GetIconFile(nID));
}

QPixmap CLanguageManger::LoadBitmap(unsigned int nID) const
{
    const QString path = GetBitmapPath(nID);
    // GetBitmapPath does not check that the file exists; a missing or unreadable one shows up here
    // as a null pixmap.
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

QString CLanguageManger::GetBitmapPath(unsigned int nID) const
{
    const QString entry = Source().GetBitmapFile(nID);
    if (entry.isEmpty() || entry.startsWith(kThemePrefix))
        return QString();
    return QDir(PictureFolder()).filePath(entry);
}

QLocale CLanguageManger::LocaleOf(quint16 wLangID)
{
    // Id 0, left by a failed load, takes the default branch, so the formats match the built-in
    // English texts.
    switch (wLangID) {
    case 2052:
        return QLocale(QLocale::Chinese, QLocale::China);
    case 1036:
        return QLocale(QLocale::French, QLocale::France);
    case 1031:
        return QLocale(QLocale::German, QLocale::Germany);
    case 1041:
        return QLocale(QLocale::Japanese, QLocale::Japan);
    case 1046:
        return QLocale(QLocale::Portuguese, QLocale::Brazil);
    case 1025:
        return QLocale(QLocale::Arabic, QLocale::SaudiArabia);
    case 1037:
        return QLocale(QLocale::Hebrew, QLocale::Israel);
    default:
        return QLocale(QLocale::English, QLocale::UnitedStates);
    }
}

void CLanguageManger::ApplyLocale(quint16 wLangID)
{
    // This reaches QLocale objects default-constructed from now on; existing ones keep their
    // locale.
    QLocale::setDefault(LocaleOf(wLangID));
    CQtTranslations::Install(LocaleOf(wLangID));
}

void CLanguageManger::RetitleWindows()
{
    // Qt's own notice of a new translation is posted and would come a turn of
    // the event loop later: every window hears of it now instead, once.
    QCoreApplication::removePostedEvents(nullptr, QEvent::LanguageChange);
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // Each window gets an event of its own, so an accept flag set by one window's handler does
        // not carry over to the next.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(window, &change);
    }
}
