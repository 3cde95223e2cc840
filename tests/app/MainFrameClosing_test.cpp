// The close steps both main windows share, on a plain window: what the close
// button does with the document's options and a tray, and that a window that
// has quit closes without deciding again. The question with running downloads
// is the download window's test (it needs a running download).
#include "MainFrameTestSupport.h"
#include "app/MainFrameClosing.h"
#include "core/QNDownloadDoc.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QWidget>
#include <functional>

using namespace quarn::test;

namespace {

// Forwards its closeEvent the way the main windows do.
class ClosingWindow : public QWidget
{
public:
    std::function<void(QCloseEvent *)> onClose;

protected:
    void closeEvent(QCloseEvent *event) override { onClose(event); }
};

TEST(MainFrameClosing, TheCloseButtonHidesOnlyToATrayAndQuitsOnce)
{
    TempHome home;
    CQNDownloadDoc::OPTIONS options;
    options.strDataFolder = home.DataHome() + QStringLiteral("/store");
    CQNDownloadDoc doc(options);
    ASSERT_TRUE(doc.IsStoreOpen());
    ASSERT_TRUE(doc.OnNewDocument());
    const struct
    {
        const char *name;
        CQNDownloadDoc *doc;
        uint32_t XButtonBehaviour;
        bool bTray;
        bool bQuitting;
        bool bClosed; // the event accepted and the window gone
    } kCases[] = {
        {"close button hides, tray", &doc, 1, true, false, false},
        {"close button hides, no tray", &doc, 1, false, false, true},
        {"close button quits", &doc, 0, true, false, true},
        {"exit chosen, tray", &doc, 1, true, true, true},
        {"no document", nullptr, 1, true, false, true},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        GENERAL_OPTIONS general = doc.Settings().GetGeneral();
        general.XButtonBehaviour = c.XButtonBehaviour;
        doc.Settings().SetGeneral(general);
        ClosingWindow window;
        int ownQuits = 0;
        CMainFrameClosing closing(window, [&] { ++ownQuits; });
        FakePrompts prompts;
        closing.SetQuitting(c.bQuitting);
        window.onClose = [&](QCloseEvent *event) { closing.OnCloseEvent(event, c.doc, c.bTray, prompts); };
        window.show();
        EXPECT_EQ(window.close(), c.bClosed);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(ownQuits, c.bClosed ? 1 : 0);
        EXPECT_EQ(closing.IsQuitting(), c.bClosed);
        EXPECT_EQ(prompts.asked, 0) << "nothing runs: no question";

        // Once quit (the hidden one by the exit command), the window closes
        // whatever the options say, without its own steps again.
        if (!c.bClosed)
            closing.Quit();
        window.show();
        EXPECT_TRUE(window.close());
        EXPECT_EQ(ownQuits, 1);
    }
}

} // namespace
