#include "core/SystemPower.h"
#include "dialogs/ShutdownComputer.h"
#include "support/gui/Screenshots.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPushButton>

using namespace quarn::test;

namespace {

class FakePower : public ISystemPower
{
public:
    bool PowerOff() override
    {
        ++calls;
        return accept;
    }
    int calls = 0;
    // The answer given to the dialog; setting it to false plays a refused request.
    bool accept = true;
};

TEST(ShutdownComputerTest, CountsDownAndPowersOffAtTheThirtyFirstTick)
{
    FakePower power;
    CShutdownComputer countdown(&power, nullptr, 0);
    countdown.show();
    // Kept to show that the button carries no count until the first tick.
    const QString before = countdown.OkButton()->text();
    for (int tick = 1; tick <= 30; ++tick) {
        countdown.OnTimer();
        // Tick 1 shows 29 and tick 30 shows 0, with the dialog still open at 0.
        EXPECT_EQ(QStringLiteral("Ok (%1)").arg(30 - tick), countdown.OkButton()->text());
        ASSERT_TRUE(countdown.isVisible()) << tick;
        if (tick == 1)
            SaveScreenshot(countdown, QStringLiteral("shutdown-countdown"), QStringLiteral("29"));
    }
    EXPECT_EQ(0, power.calls);
    EXPECT_FALSE(before.startsWith(QLatin1String("Ok (")));
    countdown.OnTimer(); // the 31st second
    EXPECT_FALSE(countdown.isVisible());
    EXPECT_EQ(QDialog::Accepted, countdown.result());
    EXPECT_EQ(1, power.calls);
    EXPECT_TRUE(countdown.PowerOffAccepted());
}

TEST(ShutdownComputerTest, CancelAtAnyTimeStopsItAndOkEarlyPowersOff)
{
    // Covers cancelling before any tick, early, halfway and at the last moment, when the button
    // already shows 0.
    for (int ticks : {0, 1, 15, 30}) {
        FakePower power;
        CShutdownComputer countdown(&power, nullptr, 0);
        countdown.show();
        for (int i = 0; i < ticks; ++i)
            countdown.OnTimer();
        countdown.reject();
        EXPECT_EQ(QDialog::Rejected, countdown.result()) << ticks;
        EXPECT_EQ(0, power.calls) << ticks;
    }
    FakePower power;
    power.accept = false; // logind refused: the caller does not exit
    CShutdownComputer countdown(&power, nullptr, 0);
    countdown.show();
    countdown.OnTimer();
    countdown.OkButton()->click();
    // The dialog result says only that OK was chosen. Whether the request was granted has to be
    // read from PowerOffAccepted.
    EXPECT_EQ(QDialog::Accepted, countdown.result());
    EXPECT_EQ(1, power.calls);
    EXPECT_FALSE(countdown.PowerOffAccepted());
}

TEST(ShutdownComputerTest, TheRealTimerCountsToo)
{
    FakePower power;
    CShutdownComputer countdown(&power, nullptr, 5);
    countdown.show();
    // Bounds the wait, so a timer that does not run fails the check on calls instead of hanging.
    QDeadlineTimer deadline(10000);
    while (countdown.isVisible() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(1, power.calls);
}

} // namespace
