// The caption of both main windows at common window widths, in each language,
// with a video detected: every control shows whole inside the window.
#include "MainFrameTestSupport.h"

#include "app/QNBrowserMainFrame.h"
#include "app/caption/CaptionControl.h"
#include "app/caption/QNCaptionBar.h"
#include "app/caption/QNCaptionBarWidget.h"
#include "app/caption/QNCaptionComboboxSearch.h"
#include "app/caption/QNCaptionSearchWnd.h"
#include "support/gui/Screenshots.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QMenuBar>

using namespace quarn::test;

namespace {

// Shows the download window and the browser window for each language and width, runs the event
// loop, then compares control rectangles with the window and with one another. Both captions read
// their controls from the one CQNCaptionBar instance, which also holds the video source, so the
// bar must be in place before a window is made and may go only after both windows are gone. SetUp,
// the language loop and TearDown keep that order. ExpectWhole does the measuring and changes
// nothing.
class CaptionWidths : public MainFrameFixture
{
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        UseLanguagePictures(); // the menu titles come from the loaded language too
        CQNCaptionBar::DestroyInstance();
        // The source reports one clip and returns 1, the number of entries it filled in. Without a
        // clip the detected-video control would have nothing to show, and ExpectWhole requires it
        // to be visible.
        CQNCaptionBar::GetInstance()->SetVideoSource(
            [](std::vector<VIDEO_PARSE_RESULT> &out) {
                out = {{QStringLiteral("http://videos.example/clip.mp4"), QStringLiteral("Clip")}};
                return 1;
            },
            [] {});
    }
    void TearDown() override
    {
        // The browser window was given a plain pointer to the fixture's language object and shows
        // the shared bar, so it goes before the base teardown, and the bar goes last.
        browser.reset();
        MainFrameFixture::TearDown();
        CQNCaptionBar::DestroyInstance();
    }

    // Every control of the caption lies whole inside the window and clear of
    // the others; the search box's hint shows whole.
    void ExpectWhole(CQNCaptionBarWidget *caption, const QString &what)
    {
        // Puts the window, language and width into each failure message, for example
        // "browser-German-1024".
        SCOPED_TRACE(what.toStdString());
        const int list = caption->GetList();
        const int width = caption->width();
        CQNCaptionBar *bar = CQNCaptionBar::GetInstance();
        auto rect = [&](int id) { return bar->GetControl(list, id)->GetFullRect(); };
        for (int id = 0; id < kCaptionControlCount; ++id) {
            const CQNCaptionControl *control = bar->GetControl(list, id);
            if (id == CAPTION_COUNTER || id == CAPTION_MAXIMIZE || id == CAPTION_RESTORE)
                continue; // the counter shows only while downloads run; one of the two window buttons shows
            EXPECT_TRUE(control->IsVisible()) << "control " << id;
            const QRect r = rect(id);
            EXPECT_GE(r.left(), 0) << "control " << id;
            // The right limit lies kBorderWidth inside the window's edge; a control that ends
            // exactly on the limit passes.
            EXPECT_LE(RightOf(r), width - CQNCaptionBar::kBorderWidth) << "control " << id;
        }
        // The bottom row, left to right, each clear of the next.
        const int row[] = {CAPTION_BACK,           CAPTION_FORWARD,      CAPTION_REFRESH,
                           CAPTION_HOME,           CAPTION_BROWSER_SIDE, CAPTION_DOWNLOAD_SIDE,
                           CAPTION_VIDEO_DETECTED, CAPTION_SEPARATOR_1,  CAPTION_SOFTWARE,
                           CAPTION_VIDEO,          CAPTION_MUSIC,        CAPTION_SEPARATOR_2,
                           CAPTION_LOGO,           CAPTION_SEARCH_BOX,   CAPTION_SEARCH,
                           CAPTION_SEARCH_TYPE};
        // The 16 controls give 15 neighbouring pairs. Touching is allowed, overlapping is not, and
        // since each pair is in order, controls further apart are clear of each other too.
        for (size_t i = 0; i + 1 < std::size(row); ++i)
            EXPECT_LE(RightOf(rect(row[i])), rect(row[i + 1]).left())
                << "controls " << row[i] << " and " << row[i + 1];
        // The menu bar ends before the window buttons.
        EXPECT_LE(RightOf(caption->GetMenuBar()->geometry()), rect(CAPTION_MINIMIZE).left());
        // The search box shows its hint whole.
        CQNCaptionSearchWnd *search = caption->GetSearchWindow();
        // A failed ASSERT leaves only this helper; the calling loop goes on to the next window.
        ASSERT_NE(search, nullptr);
        EXPECT_TRUE(search->isVisible());
        QLineEdit *edit = search->Combo()->lineEdit();
        const QString hint = edit->placeholderText();
        EXPECT_FALSE(hint.isEmpty());
        const QMargins margins = edit->textMargins();
        // A placeholder that is too long is cut when drawn and no property tells of it, so its
        // width is measured in the edit's own font. With a contents width of 200, the hint and
        // both text margins may take 196 at most.
        EXPECT_LE(QFontMetrics(edit->font()).horizontalAdvance(hint) + margins.left() + margins.right(),
                  edit->contentsRect().width() - 4)
            << hint.toStdString();
    }

    std::unique_ptr<CQNBrowserMainFrame> browser;
};

// Three languages, two widths and two windows make twelve rounds of ExpectWhole. Windows are
// rebuilt for each language but only resized between the widths.
TEST_F(CaptionWidths, EveryControlShowsWholeAt1024And1600PixelsInEachLanguage)
{
    for (const char *name : {"English", "German", "French"}) {
        ASSERT_TRUE(language->LoadLanguage(CLanguageManger::TranslationsFolder() + QLatin1Char('/')
                                           + QLatin1String(name) + QStringLiteral(".lang")));
        // No window exists at this point, so the bar can be replaced. The new instance knows
        // nothing of the source set on the old one and has to be given it again.
        CQNCaptionBar::DestroyInstance();
        CQNCaptionBar::GetInstance()->SetVideoSource(
            [](std::vector<VIDEO_PARSE_RESULT> &out) {
                out = {{QStringLiteral("http://videos.example/clip.mp4"), QStringLiteral("Clip")}};
                return 1;
            },
            [] {});
        Make(FrameOptions());
        // A fatal failure inside Make ends only Make, so it is asked for here before the frame is
        // used.
        ASSERT_FALSE(HasFatalFailure());
        CQNBrowserMainFrame::OPTIONS browserOptions;
        browserOptions.pLanguage = language.get();
        browser = std::make_unique<CQNBrowserMainFrame>(browserOptions);
        CQNCaptionBar::GetInstance()->UpdateDetectedVideos();
        for (int width : {1024, 1600}) {
            for (QMainWindow *window :
                 {static_cast<QMainWindow *>(frame.get()), static_cast<QMainWindow *>(browser.get())}) {
                const bool isBrowser = window == browser.get();
                window->setGeometry(0, 0, width, 720);
                window->show();
                // Layout after the resize is done by the event loop; rectangles read without this
                // wait could be those of the former width.
                PumpFor(50);
                CQNCaptionBarWidget *caption = isBrowser ? browser->Caption() : frame->Caption();
                const QString what =
                    QStringLiteral("%1-%2-%3")
                        .arg(isBrowser ? QStringLiteral("browser") : QStringLiteral("download"))
                        .arg(QLatin1String(name))
                        .arg(width);
                // Saved ahead of the checks, so a failing width still has its picture.
                SaveScreenshot(*caption,
                               isBrowser ? QStringLiteral("browsermainframe")
                                         : QStringLiteral("downloadmainframe"),
                               QStringLiteral("caption-%1-%2").arg(QLatin1String(name)).arg(width));
                ExpectWhole(caption, what);
                window->hide();
            }
        }
        // Both windows have to be gone before the next round destroys the bar they show.
        browser.reset();
        frame.reset();
    }
    ASSERT_TRUE(
        language->LoadLanguage(CLanguageManger::TranslationsFolder() + QStringLiteral("/English.lang")));
}

} // namespace
