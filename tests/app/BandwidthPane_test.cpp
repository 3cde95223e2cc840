// The strip chart and the bandwidth pane: the scale, a few pixels of a known
// series, and the speed sum fed by progress notices from worker threads.
#include "support/gui/PaneTestSupport.h"

#include "app/panes/BandwidthView.h"
#include "app/panes/OScopeCtrl.h"
#include "support/gui/Screenshots.h"

#include <thread>

using namespace quarn::test;

namespace {

const QColor kBack(0xF3, 0xF3, 0xF3);
const QColor kPlot(0x6F, 0xD5, 0x2B);

TEST(OScopeCtrl, TheLimitRisesToAValuePlusOneAndNeverShrinks)
{
    EXPECT_EQ(5.0, COScopeCtrl::RaisedLimit(4));
    EXPECT_DOUBLE_EQ(2.23, COScopeCtrl::RaisedLimit(1.234));
    EXPECT_EQ(90, COScopeCtrl::PlotY(0, 5, 10, 90));
    EXPECT_EQ(10, COScopeCtrl::PlotY(5, 5, 10, 90));
    EXPECT_EQ(26, COScopeCtrl::PlotY(4, 5, 10, 90)); // 90 - trunc(64)

    COScopeCtrl chart;
    chart.resize(300, 150);
    chart.SetRange(0, 1, 1);
    chart.AppendPoint(0);
    EXPECT_EQ(1.0, chart.GetUpperLimit());
    chart.AppendPoint(1); // reaches the limit
    EXPECT_EQ(2.0, chart.GetUpperLimit());
    chart.AppendPoint(40);
    EXPECT_EQ(41.0, chart.GetUpperLimit());
    chart.AppendPoint(3);
    EXPECT_EQ(41.0, chart.GetUpperLimit());
    EXPECT_EQ(1, chart.GetDecimals());
    EXPECT_EQ(3.0, chart.History().front());

    for (size_t i = 0; i < COScopeCtrl::kMaxHistory + 50; ++i)
        chart.AppendPoint(1);
    EXPECT_EQ(COScopeCtrl::kMaxHistory, chart.History().size());
}

// Counts the paints a widget gets.
class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int paints = 0;
};

TEST(OScopeCtrl, AnIdleChartPaintsNothing)
{
    COScopeCtrl chart;
    chart.resize(300, 150);
    chart.show();
    for (int i = 0; i < chart.PlotRect().width(); ++i)
        chart.AppendPoint(0);
    PumpFor(30);
    PaintCounter counter;
    chart.installEventFilter(&counter);
    for (int i = 0; i < 5; ++i) {
        chart.AppendPoint(0);
        PumpFor(10);
    }
    EXPECT_EQ(0, counter.paints) << "the same flat line is the same picture";
    chart.AppendPoint(3);
    PumpUntil([&] { return counter.paints >= 1; });
    EXPECT_GE(counter.paints, 1);
    EXPECT_EQ(3.0, chart.History().front());
}

TEST(OScopeCtrl, AKnownSeriesOnThePlot)
{
    COScopeCtrl chart;
    chart.resize(300, 150);
    chart.SetRange(0, 1, 1);
    chart.SetBackgroundColour(kBack);
    chart.SetPlotColour(kPlot);
    const QRect plot = chart.PlotRect();
    EXPECT_EQ(QRect(QPoint(54, 10), QPoint(290, 125)), plot);

    // Quiet seconds lie on the bottom edge, newest at the right.
    for (int i = 0; i < 5; ++i)
        chart.AppendPoint(0);
    const QImage &quiet = chart.Picture();
    EXPECT_EQ(kPlot.rgb(), quiet.pixel(plot.right(), plot.bottom()));
    EXPECT_EQ(kPlot.rgb(), quiet.pixel(plot.right() - 8, plot.bottom()));
    EXPECT_EQ(kBack.rgb(), quiet.pixel(plot.right() - 4, plot.bottom() - 20));

    // 4 KiB raises the limit to 5 before it is drawn: the point stays inside.
    chart.AppendPoint(4);
    const QImage &raised = chart.Picture();
    const int y = COScopeCtrl::PlotY(4, 5, plot.top(), plot.bottom());
    EXPECT_EQ(kPlot.rgb(), raised.pixel(plot.right(), y));
    EXPECT_EQ(kBack.rgb(), raised.pixel(plot.right(), plot.top() + 2));
    // The value before it, two pixels to the left, on the bottom edge.
    EXPECT_EQ(kPlot.rgb(), raised.pixel(plot.right() - 2, plot.bottom()));
    SaveScreenshot(raised, QStringLiteral("bandwidth-chart"), QStringLiteral("series"));

    // The compact form: narrow margins, no labels.
    COScopeCtrl compact;
    compact.SetCompact(true);
    compact.resize(200, 50);
    compact.AppendPoint(0);
    EXPECT_EQ(QRect(QPoint(3, 10), QPoint(195, 45)), compact.PlotRect());
}

class BandwidthPaneTest : public PaneTest
{
protected:
    void SetProgress(uint32_t id, uint32_t speed)
    {
        JOB_PROGRESS progress;
        progress.nSpeed = speed;
        ASSERT_TRUE(doc->Store().UpdateProgress(id, progress));
    }
};

TEST_F(BandwidthPaneTest, ProgressNoticesAddUpUntilTheTick)
{
    const uint32_t a = AddDownload(QStringLiteral("a.bin"));
    const uint32_t b = AddDownload(QStringLiteral("b.bin"));
    for (uint32_t id : {a, b}) {
        doc->Store().QueueItem(id);
        doc->Store().SetConnecting(id);
        doc->Store().SetDownloading(id);
    }
    CBandwidthView pane(*doc);
    pane.resize(420, 180);
    pane.show();
    EXPECT_EQ(1.0, pane.Chart()->GetUpperLimit());
    EXPECT_EQ(QColor(0xF3, 0xF3, 0xF3), pane.Chart()->GetBackgroundColour());
    EXPECT_EQ(QColor(0x6F, 0xD5, 0x2B), pane.Chart()->GetPlotColour());

    // Less than 1 KiB is a point of 0.
    SetProgress(a, 1000);
    EXPECT_EQ(1000u, pane.Tick());
    EXPECT_EQ(0.0, pane.Chart()->History().front());

    // Two notices of one download in one tick both count; other kinds do not.
    SetProgress(a, 4096);
    SetProgress(a, 4096);
    SetProgress(b, 2048);
    int32_t oldPriority = 0;
    doc->Store().SetPriority(b, 1, oldPriority);
    EXPECT_EQ(10240u, pane.GetSpeedSum());
    EXPECT_EQ(10240u, pane.Tick());
    EXPECT_EQ(10.0, pane.Chart()->History().front());
    EXPECT_EQ(0u, pane.GetSpeedSum());

    // Threads hammering the sum lose nothing.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                SetProgress(t % 2 ? a : b, 1024);
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(800u * 1024u, pane.Tick());
    EXPECT_EQ(800.0, pane.Chart()->History().front());
    for (uint32_t kib : {120u, 300u, 260u, 410u, 90u, 0u, 0u, 350u})
        pane.Chart()->AppendPoint(kib);
    PumpFor(20);
    SaveScreenshot(pane, QStringLiteral("bandwidth-pane"), QStringLiteral("traffic"));
}

} // namespace
