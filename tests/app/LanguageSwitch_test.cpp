// The language menu and a live language switch as a user meets them: the
// menu is opened from the caption's menu bar and lists the language files
// found, its check follows the language loaded, and a switch from English to
// German to French and back retitles everything both main windows show at
// once, each text compared with the language file itself.
#include "MainFrameTestSupport.h"

#include "app/QNBrowserMainFrame.h"
#include "app/QNDownloadMainFrame.h"
#include "app/QuarnApp.h"
#include "app/caption/CaptionControl.h"
#include "app/caption/QNCaptionBar.h"
#include "app/caption/QNCaptionBarWidget.h"
#include "app/caption/QNCaptionComboboxSearch.h"
#include "app/caption/QNCaptionSearchWnd.h"
#include "app/list/QNDownloadView.h"
#include "app/list/QNFlatHeaderCtrl.h"
#include "app/panes/BandwidthView.h"
#include "app/panes/DownloadView.h"
#include "app/panes/OScopeCtrl.h"
#include "app/panes/PropertiesDialog.h"
#include "app/panes/QNDownloadTree.h"
#include "app/skin/SkinManager.h"
#include "browser/IndicatorStatusBar.h"
#include "core/list/ColumnLayout.h"
#include "core/list/ListColumns.h"
#include "dialogs/common/MessageBoxTitleFit.h"
#include "dialogs/common/SkinColors.h"
#include "support/gui/MainFramePair.h"
#include "support/gui/Screenshots.h"
#include "util/CommandIds.h"
#include "util/LanguageFile.h"
#include "util/LanguageText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

using namespace quarn::test;

namespace {

// Counted from zero, so this is the third title.
constexpr int kViewMenu = 2; // of the download window's menu bar
constexpr int kEnglish = 35207;
constexpr int kGerman = 35211;
constexpr int kFrench = 35210;
// The download window's five menus are numbered from 614 in the order of their titles, so View, at
// index 2, is 616. This number and kViewMenu have to change together.
constexpr unsigned int kLanguagePopup = 616; // the download window's View menu
// The ids from here on are strings in the language file. Tests look them up in the file under test
// and compare them with what a window shows.
constexpr unsigned int kTextSpeed = 198;
constexpr unsigned int kTextAllDownloads = 138;
constexpr unsigned int kTextNoSelection = 177;
constexpr unsigned int kTextChartY = 162;
constexpr unsigned int kTextChartX = 462;
constexpr unsigned int kTextWebHint = 306;
constexpr unsigned int kTextVideoDetected = 36451;
constexpr unsigned int kTextDownloadSide = 36450;
constexpr unsigned int kTextBrowserSide = 36449;

// gtest messages take a std::string, which a QString does not turn into by itself.
std::string S(const QString &text)
{
    return text.toStdString();
}

// Works on its own copy. Every ampersand goes, so "&Language" and "Lan&guage" compare equal.
QString WithoutAccessKey(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// Runs both main windows on one application object. The language manager comes from the base
// fixture, is lent to that object for the length of a test and is handed back in TearDown.
class LanguageSwitch : public EnglishProgramTest
{
protected:
    void SetUp() override
    {
        // The base runs first because the manager moved below is its member. theApp must point at
        // this fixture's object before any window is made.
        EnglishProgramTest::SetUp();
        theApp = &app;
        app.m_pLanguageManager = std::move(language);
        frames.InstallSkin();
    }
    // Undoes SetUp in reverse. The window pointers are cleared because Release gives the windows
    // up, and the manager goes back to the base before the base's own TearDown runs.
    void TearDown() override
    {
        browser = nullptr;
        download = nullptr;
        frames.Release();
        // The next test starts in English, whatever this one left.
        Manager()->LoadLanguage(CLanguageManger::TranslationsFolder() + QStringLiteral("/English.lang"));
        CLanguageManger::ApplyLocale(1033);
        language = std::move(app.m_pLanguageManager);
        theApp = nullptr;
        EnglishProgramTest::TearDown();
    }

    // Borrowed from the application object. Ask again after replacing the manager there, since a
    // pointer kept from before would dangle.
    CLanguageManger *Manager() const { return app.m_pLanguageManager.get(); }

    // Both windows, the download window with its document.
    void Make()
    {
        // The windows receive the current manager here, so a test that wants another one must
        // install it before calling Make.
        ASSERT_TRUE(
            frames.Make(home.DataHome() + QStringLiteral("/store"), Manager(), &prompts, &power, &video));
        download = frames.download;
        browser = frames.browser;
        for (QMainWindow *window :
             {static_cast<QMainWindow *>(download), static_cast<QMainWindow *>(browser)}) {
            window->setGeometry(40, 40, 1100, 720);
            window->show();
        }
        // Lets the show and layout events run, so that the menu bar has its geometry before a test
        // clicks in it.
        PumpFor(100);
    }

    // Opens the download window's View > Language with clicks, as a user does.
    QMenu *OpenLanguageMenu()
    {
        // Gives null when any step fails: too few titles, a View menu that does not open within
        // three seconds, no matching entry, or a submenu that stays closed. On success both menus
        // remain open and the caller has to close them.
        QMenuBar *bar = download->Caption()->GetMenuBar();
        const QList<QAction *> titles = bar->actions();
        if (titles.size() <= kViewMenu)
            return nullptr;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(titles[kViewMenu]).center());
        QMenu *view = titles[kViewMenu]->menu();
        if (!view || !PumpUntil([view] { return view->isVisible(); }, 3000))
            return nullptr;
        QAction *item = nullptr;
        // The entry is found by its text in the language now loaded, without access keys, so this
        // works after a switch as well. Hidden entries are passed over because a user could not
        // click them.
        for (QAction *action : view->actions()) {
            if (action->menu() && action->isVisible()
                && WithoutAccessKey(action->text()) == WithoutAccessKey(LanguageTitle()))
                item = action;
        }
        if (!item)
            return nullptr;
        QTest::mouseClick(view, Qt::LeftButton, {}, view->actionGeometry(item).center());
        QMenu *languages = item->menu();
        if (!PumpUntil([languages] { return languages->isVisible(); }, 3000))
            return nullptr;
        return languages;
    }

    // The title of the Language popup in the loaded file.
    QString LanguageTitle() const
    {
        // Recognises the popup by the command id of its first entry and not by its title, which
        // differs from language to language. The description from the file still holds that entry
        // even though the open menu hides it.
        for (const LANGUAGE_MENU_ITEM &menu : Manager()->LoadMenu(kLanguagePopup)) {
            for (const LANGUAGE_MENU_ITEM &item : menu.items) {
                if (item.kind == LANGUAGE_MENU_ITEM::Popup && !item.items.isEmpty()
                    && item.items.first().nCommandID == command_ids::kLanguageMenuPlaceholder)
                    return item.strText;
            }
        }
        return QString();
    }

    // The entries a user sees in the open language menu, with their checks.
    static QStringList Entries(QMenu *menu, QStringList *checked = nullptr)
    {
        // Keeps the order of the menu, so callers can compare order as well as content. Checked
        // entries are appended to the caller's list, which is not cleared first.
        QStringList shown;
        for (QAction *action : menu->actions()) {
            if (!action->isVisible() || action->isSeparator())
                continue;
            shown << action->text();
            if (checked && action->isChecked())
                *checked << action->text();
        }
        return shown;
    }

    // Chooses a language from the menu with a click.
    void Choose(int command)
    {
        QMenu *menu = OpenLanguageMenu();
        ASSERT_NE(menu, nullptr);
        QAction *entry = nullptr;
        // Each entry carries its command id as data. An action without data reads as 0, which is
        // no language command.
        for (QAction *action : menu->actions()) {
            if (action->isVisible() && action->data().toInt() == command)
                entry = action;
        }
        ASSERT_NE(entry, nullptr) << command;
        // The click runs the command before it returns: what a test reads
        // next is what the user sees before the event loop turns again.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    }

    static void CloseMenus()
    {
        // Closing one popup makes the one beneath it active, so the loop takes the language menu
        // first and then View, until none is left.
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        PumpFor(20);
    }

    // Members are destroyed in reverse order. The prompts, the power object, the video service and
    // the application are handed to the frames by address or reference, so they must stay declared
    // before them.
    TempHome home;
    FakePrompts prompts;
    FakePower power;
    CVideoParseService video;
    CQuarnApp app;
    MainFramePair frames {app};
    CQNDownloadMainFrame *download = nullptr; // owned by the application object
    CQNBrowserMainFrame *browser = nullptr;
};

// Every command text of a caption's menus against the file's menus.
void ExpectMenusOf(const CLanguageFile &file, CQNCaptionBarWidget *caption, unsigned int firstMenu)
{
    // Titles and menus are matched by position: title i belongs to menu firstMenu + i, whose
    // single outer popup supplies the title and whose items fill the menu.
    const QList<QAction *> titles = caption->GetMenuBar()->actions();
    ASSERT_EQ(titles.size(), 5);
    // A std::function, because the lambda has to call itself for nested popups. A failed ASSERT
    // inside it leaves only that level of the comparison.
    std::function<void(QMenu *, const QList<LANGUAGE_MENU_ITEM> &)> compare =
        [&](QMenu *menu, const QList<LANGUAGE_MENU_ITEM> &items) {
            QList<QAction *> actions = menu->actions();
            // Lists made when they open (languages, categories) are not the file's.
            if (!items.isEmpty()
                && (items.first().nCommandID == command_ids::kLanguageMenuPlaceholder
                    || items.first().nCommandID == command_ids::kNoCategory))
                return;
            // Hidden actions count too, since action i is compared with item i. A command added to
            // the menu in code but not in the file would fail here.
            ASSERT_EQ(actions.size(), items.size()) << S(menu->title());
            for (qsizetype i = 0; i < items.size(); ++i) {
                // Separators hold a place in both lists but have no text to compare.
                if (items[i].kind == LANGUAGE_MENU_ITEM::Separator)
                    continue;
                EXPECT_EQ(actions[i]->text(), items[i].strText) << S(menu->title());
                if (items[i].kind == LANGUAGE_MENU_ITEM::Popup && actions[i]->menu())
                    compare(actions[i]->menu(), items[i].items);
            }
        };
    for (int i = 0; i < 5; ++i) {
        const QList<LANGUAGE_MENU_ITEM> *menu = file.GetMenu(firstMenu + unsigned(i));
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->first().kind, LANGUAGE_MENU_ITEM::Popup);
        EXPECT_EQ(titles[i]->text(), menu->first().strText);
        compare(titles[i]->menu(), menu->first().items);
    }
}

TEST_F(LanguageSwitch, TheLanguageMenuListsTheFilesFoundWithoutItsPlaceholder)
{
    Make();
    QMenu *menu = OpenLanguageMenu();
    ASSERT_NE(menu, nullptr) << "View > Language opens";
    QStringList checked;
    const QStringList shown = Entries(menu, &checked);
    // Each language with a file, by its own name, and nothing else.
    QStringList expected;
    // Walks the menu table and keeps the languages whose file was found, so the expected list has
    // the table's order and the shown one must follow it.
    for (const auto &entry : CLanguageManger::kMenuLanguages) {
        LANGUAGE_DLL dll;
        if (Manager()->LookupLanguage(entry.wLangID, dll))
            expected << Manager()->GetLanguageName(entry.wLangID);
    }
    EXPECT_EQ(shown, expected) << S(shown.join(','));
    EXPECT_FALSE(shown.contains(QStringLiteral("(languages)")));
    EXPECT_EQ(checked, QStringList {QStringLiteral("English")});
    // Taken while the menus are still open, so closing them has to come afterwards.
    SaveScreenshot(WithMenus(*download), QStringLiteral("downloadmainframe"),
                   QStringLiteral("language-menu-en"));
    CloseMenus();
}

TEST_F(LanguageSwitch, ALanguageWhoseFileFailsToLoadLeavesTheCheckOnTheLoadedOne)
{
    // Three files found at start; the French one is gone when it is chosen.
    QTemporaryDir programDir;
    ASSERT_TRUE(programDir.isValid());
    const QString folder = programDir.path() + QStringLiteral("/Translations");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString shipped = CLanguageManger::TranslationsFolder();
    for (const char *name : {"English", "German", "French"})
        ASSERT_TRUE(QFile::copy(shipped + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".lang"),
                                folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".lang")));
    ASSERT_TRUE(QFile::link(shipped + QStringLiteral("/pictures"), folder + QStringLiteral("/pictures")));
    // The program folder changes before the new manager is built, because the manager looks for
    // its files there. It must also be in place before Make passes it to the windows.
    platform::Folders::SetProgramDir(programDir.path());
    app.m_pLanguageManager = std::make_unique<CLanguageManger>();
    ASSERT_TRUE(Manager()->LoadLanguage(folder + QStringLiteral("/English.lang")));
    Make();
    // Removed only now, after the files were found, so French is still on offer in the menu and
    // fails when it is loaded.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/French.lang")));

    Choose(kFrench);
    EXPECT_EQ(Manager()->GetLangID(), 1033) << "the language before stays";
    // Opens the menu afresh, so the check is read as the user would next see it and not as the
    // failed click left it.
    QMenu *menu = OpenLanguageMenu();
    ASSERT_NE(menu, nullptr);
    QStringList checked;
    Entries(menu, &checked);
    EXPECT_EQ(checked, QStringList {QStringLiteral("English")}) << "one check, on the language loaded";
    CloseMenus();
    EXPECT_EQ(download->CommandAction(kFrench)->isChecked(), false);
    EXPECT_EQ(CLanguageText::Load(kTextSpeed), QStringLiteral("Speed")) << "the English texts stay";

    // A language that loads takes the check from the one before.
    Choose(kGerman);
    // Shows that the failure above did not block later switches, and that the check moves instead
    // of being added.
    EXPECT_EQ(Manager()->GetLangID(), 1031);
    EXPECT_TRUE(download->CommandAction(kGerman)->isChecked());
    EXPECT_FALSE(download->CommandAction(kEnglish)->isChecked());
}

// What both windows show, each text compared with the language file.
void ExpectWindowsIn(const CLanguageFile &file, CQNDownloadMainFrame &download, CQNBrowserMainFrame &browser,
                     const QTranslator &qtTexts)
{
    // The id labels each failure below, as the same checks run for several languages in turn.
    const QString language = QString::number(file.GetLangID());
    SCOPED_TRACE(S(language));
    // Menus of both captions.
    ExpectMenusOf(file, download.Caption(), 614);
    // Menus 609 to 613 belong to the browser window and 614 to 618 to the download window.
    ExpectMenusOf(file, browser.Caption(), 609);
    // The browser window's own commands, those no menu shows included.
    EXPECT_EQ(browser.CommandAction(command_ids::kOptions)->text(),
              file.GetMenu(612)->first().items.first().strText);
    // Menu 609 is the browser window's first and 612, used above, its fourth. Each command here is
    // expected to have the text of the first entry in its menu.
    EXPECT_EQ(browser.CommandAction(3003)->text(), file.GetMenu(609)->first().items.first().strText);

    // The panes: titles, properties labels and message, chart axes.
    CQNDownloadChildFrame *child = download.ChildFrame();
    // Pane titles are shown in capitals, so the file's text is raised to capitals before it is
    // compared.
    const struct
    {
        int pane;
        unsigned int text;
    } kPaneTitles[] = {{CQNDownloadChildFrame::ID_PANE_CATEGORIES, 134}};
    for (const auto &p : kPaneTitles)
        EXPECT_EQ(child->Pane(p.pane)->windowTitle(), file.LoadString(p.text).toUpper());
    auto *properties =
        qobject_cast<CPropertiesDialog *>(child->PaneContent(CQNDownloadChildFrame::ID_PANE_PROPERTIES));
    // The cast gives null when the pane holds some other widget, and the lines below could not go
    // on from there.
    ASSERT_NE(properties, nullptr);
    ASSERT_FALSE(properties->Labels().empty());
    // Every label is known by its control id, which is also its key within the dialog's texts in
    // the file.
    for (const auto &[id, label] : properties->Labels())
        EXPECT_EQ(label->text(), file.GetDialogText(CPropertiesDialog::kDialogID, unsigned(id))) << id;
    EXPECT_EQ(properties->MessageLabel()->text(), file.LoadString(kTextNoSelection));
    auto *bandwidth =
        qobject_cast<CBandwidthView *>(child->PaneContent(CQNDownloadChildFrame::ID_PANE_BANDWIDTH));
    ASSERT_NE(bandwidth, nullptr);
    EXPECT_EQ(bandwidth->Chart()->GetXUnits(), file.LoadString(kTextChartX));
    EXPECT_EQ(bandwidth->Chart()->GetYUnits(), file.LoadString(kTextChartY));

    // The captions: the side switches, "Video Detected", the search hint.
    const CQNCaptionBar *bar = CQNCaptionBar::GetInstance();
    // Each window's caption has its own list of controls, and both must be retitled whichever
    // window the switch was made in.
    for (int list : {CQNCaptionBar::kBrowserList, CQNCaptionBar::kDownloadList}) {
        EXPECT_EQ(bar->GetControl(list, CAPTION_DOWNLOAD_SIDE)->GetText(),
                  file.LoadString(kTextDownloadSide));
        EXPECT_EQ(bar->GetControl(list, CAPTION_BROWSER_SIDE)->GetText(), file.LoadString(kTextBrowserSide));
        EXPECT_EQ(bar->GetControl(list, CAPTION_VIDEO_DETECTED)->GetText(),
                  file.LoadString(kTextVideoDetected));
    }
    for (CQNCaptionBarWidget *caption : {download.Caption(), browser.Caption()})
        EXPECT_EQ(caption->GetSearchWindow()->Combo()->lineEdit()->placeholderText(),
                  file.LoadString(kTextWebHint));

    // The status bar and the list's headings.
    EXPECT_TRUE(download.StatusPane(3)->text().startsWith(file.LoadString(kTextSpeed)))
        << S(download.StatusPane(3)->text());
    // Reads the headings through the model, so it checks the data behind them and needs no
    // repaint.
    const QAbstractItemModel *model = download.View()->model();
    for (int column = 0; column < kListColumnCount; ++column)
        EXPECT_EQ(model->headerData(column, Qt::Horizontal).toString(),
                  file.LoadString(kListColumns[column].nTextID))
            << column;

    // A message box's buttons come from Qt's own translations.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Quarn Download Manager"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, &download);
    const struct
    {
        QMessageBox::StandardButton button;
        const char *english;
    } kButtons[] = {{QMessageBox::Yes, "&Yes"}, {QMessageBox::No, "&No"}, {QMessageBox::Cancel, "Cancel"}};
    for (const auto &b : kButtons) {
        // The English text, with its access key, is the lookup key in Qt's catalogue and must
        // match it exactly. A translator without a loaded file returns an empty text, and then the
        // English one is expected.
        const QString translated = qtTexts.translate("QPlatformTheme", b.english);
        EXPECT_EQ(box.button(b.button)->text(),
                  translated.isEmpty() ? QString::fromLatin1(b.english) : translated);
    }
}

TEST_F(LanguageSwitch, EnglishGermanFrenchEnglishRetitlesBothWindowsAtOnce)
{
    Make();
    const QString translations = CLanguageManger::TranslationsFolder();
    // The steps build on one another. The run starts in English, so ending on English shows that
    // nothing of the German or French texts remains.
    const struct
    {
        int command;
        const char *file;
        const char *qt; // Qt's own texts, "" for none
        const char *shot;
    } kSteps[] = {
        {kGerman, "German", "de", "de"},
        {kFrench, "French", "fr", "fr"},
        {kEnglish, "English", "", "en"},
    };
    for (const auto &step : kSteps) {
        SCOPED_TRACE(step.file);
        // Parsed anew and apart from the manager, so the expected texts do not come from the
        // object under test.
        CLanguageFile file;
        ASSERT_TRUE(
            file.Load(translations + QLatin1Char('/') + QLatin1String(step.file) + QStringLiteral(".lang")));
        QTranslator qtTexts;
        // The English step has an empty name and loads nothing, which makes the button check fall
        // back to the English words.
        if (*step.qt) {
            ASSERT_TRUE(qtTexts.load(QStringLiteral("qtbase_") + QLatin1String(step.qt),
                                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
                << "qt6-translations-l10n is installed";
        }
        // Has to exist before the choice is made, because the signal is sent during the click.
        QSignalSpy headings(download->View()->model(), &QAbstractItemModel::headerDataChanged);

        Choose(step.command);
        ASSERT_EQ(Manager()->GetLangID(), file.GetLangID());
        // At once: no turn of the event loop between the choice and the check.
        EXPECT_GE(headings.count(), 1) << "the headings are told, not left to a later repaint";
        ExpectWindowsIn(file, *download, *browser, qtTexts);

        // The category tree shows its widest name whole (the pane grows once laid out).
        auto *categories = qobject_cast<CDownloadView *>(
            download->ChildFrame()->PaneContent(CQNDownloadChildFrame::ID_PANE_CATEGORIES));
        ASSERT_NE(categories, nullptr);
        EXPECT_EQ(categories->AllDownloadsNode()->text(0), file.LoadString(kTextAllDownloads));
        // Events may run only from here on. A pump placed before the checks above would hide texts
        // that change late.
        PumpFor(50);
        // The tree class may narrow access to sizeHintForColumn, which is public in
        // QAbstractItemView, so it is called through the base type. The tree's own override still
        // answers.
        const auto *tree = static_cast<const QAbstractItemView *>(categories->Tree());
        EXPECT_GE(categories->Tree()->viewport()->width(), tree->sizeHintForColumn(0));

        const QString shot = QLatin1String(step.shot);
        SaveScreenshot(*download, QStringLiteral("downloadmainframe"), QStringLiteral("switched-") + shot);
        SaveScreenshot(*browser, QStringLiteral("browsermainframe"), QStringLiteral("switched-") + shot);
        QMenu *menu = OpenLanguageMenu();
        ASSERT_NE(menu, nullptr);
        QStringList checked;
        Entries(menu, &checked);
        // The name is asked of the manager after the switch, so it is the loaded file's name for
        // its own language.
        EXPECT_EQ(checked, QStringList {Manager()->GetLanguageName(file.GetLangID())});
        SaveScreenshot(WithMenus(*download), QStringLiteral("downloadmainframe"),
                       QStringLiteral("language-menu-") + shot);
        CloseMenus();
    }
}

// Two opposite cases in one stored layout: 40 is too narrow and has to grow, while 300 is more
// than needed and has to stay.
TEST_F(LanguageSwitch, AStoredColumnGrowsForTheNewTextsAndIsNeverNarrowed)
{
    // Stored in English: the status column narrower than its texts, the size
    // column wider than any of them (the user's choice).
    std::vector<int> widths;
    for (const LIST_COLUMN_INFO &column : kListColumns)
        widths.push_back(column.nWidth);
    widths[LIST_COLUMN_STATUS] = 40;
    widths[LIST_COLUMN_SIZE] = 300;
    // Must be stored before Make, as the columns take their widths from it when the window is
    // built.
    ASSERT_TRUE(WriteColumnLayoutValue(DefaultColumnLayout(widths)));
    Make();
    CQNFlatHeaderCtrl *header = download->View()->Header();
    EXPECT_GE(header->GetColumnWidth(LIST_COLUMN_STATUS), header->DefaultColumnWidths()[LIST_COLUMN_STATUS])
        << "a stored width too narrow for this language's texts grows at start";
    EXPECT_EQ(header->GetColumnWidth(LIST_COLUMN_SIZE), 300);

    for (int command : {kGerman, kFrench}) {
        Choose(command);
        // Asked again after each switch, because the width a column needs depends on the texts of
        // the language just loaded.
        const std::vector<int> needed = header->DefaultColumnWidths();
        for (int column = 0; column < kListColumnCount; ++column) {
            // These three columns are left out of the check, so nothing is said here about how
            // their widths follow a switch.
            if (column == LIST_COLUMN_FILE_NAME || column == LIST_COLUMN_URL || column == LIST_COLUMN_ICON)
                continue;
            EXPECT_GE(header->GetColumnWidth(column), needed[size_t(column)]) << command << ":" << column;
            // The header and the view are asked separately, so a width that reached only one of
            // them is noticed.
            EXPECT_GE(download->View()->columnWidth(column), needed[size_t(column)])
                << command << ":" << column;
        }
        EXPECT_EQ(header->GetColumnWidth(LIST_COLUMN_SIZE), 300) << "never narrowed";
    }
    // Takes the headings and four pixels below them, which leaves the rows out of the picture.
    const int height = download->View()->horizontalHeader()->height() + 4;
    SaveScreenshot(download->View()->grab(QRect(0, 0, download->View()->width(), height)).toImage(),
                   QStringLiteral("downloadmainframe"), QStringLiteral("headings-after-switch-fr"));
}

TEST_F(LanguageSwitch, AMessageBoxLeavesRoomForItsWholeTitle)
{
    // Installed on the application object, the filter sees the events of every widget, so the box
    // needs no knowledge of it. It must be there before the box is shown.
    CMessageBoxTitleFit fit;
    qApp->installEventFilter(&fit);
    const QString title = QStringLiteral("Quarn Download Manager");
    // The message is much shorter than the title, so the width has to come from the title and not
    // from the text.
    QMessageBox box(QMessageBox::Question, title, QStringLiteral("Quit?"),
                    QMessageBox::Yes | QMessageBox::No);
    box.show();
    PumpUntil([&] { return box.isVisible(); }, 2000);
    PumpFor(50);
    // Measured after the events have run, when the box has its final size.
    EXPECT_GE(box.width(), CMessageBoxTitleFit::LeastWidth(title));
    SaveScreenshot(box, QStringLiteral("messagebox"), QStringLiteral("title-fits"));
    box.close();
    // Taken off again so that message boxes in later tests are not touched by it.
    qApp->removeEventFilter(&fit);
}

} // namespace
