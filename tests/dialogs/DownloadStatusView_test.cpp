/*
 * Checks how one download record is turned into what a status window displays, without creating a
 * window. The tests make a record with Item, adjust single fields, pass it to
 * BuildDownloadStatusView and compare the returned view. The view reflects the record at the
 * moment of the call, so a changed field needs another build. The percentage and the rule for
 * closing on completion are free functions and are tested directly with numbers.
 */
#include "dialogs/status/DownloadStatusView.h"

#include <gtest/gtest.h>

namespace {

// The path has a folder and a space in the name, so the split into folder and name can be checked.
// Fields not set here keep their defaults, and the tests rely on that: by default an item counts
// as resumable.
DOWNLOAD_ITEM Item(int32_t status, int64_t received, int64_t size)
{
    DOWNLOAD_ITEM item;
    item.FileName = QStringLiteral("/home/u/dl/a b.zip");
    item.Status = status;
    item.TotalBytesReceived = received;
    item.Size = size;
    return item;
}

TEST(DownloadStatusViewTest, PercentIsTruncatedCappedAndCountsSizeZeroAsOne)
{
    EXPECT_EQ(0, DownloadStatusPercent(0, 0));
    EXPECT_EQ(33, DownloadStatusPercent(1, 3));
    // 99.9 percent is cut to 99, so 100 is not reported while a byte is missing.
    EXPECT_EQ(99, DownloadStatusPercent(999, 1000));
    EXPECT_EQ(100, DownloadStatusPercent(1000, 1000));
    EXPECT_EQ(100, DownloadStatusPercent(5, 0));          // unknown size with data
    EXPECT_EQ(100, DownloadStatusPercent(INT64_MAX, 10)); // no overflow
    // Multiplying by 100 first would overflow 64 bits here. INT64_MAX - 1 is exactly twice
    // INT64_MAX / 2, so the result is a full 50; one byte more in the size would truncate to 49.
    EXPECT_EQ(50, DownloadStatusPercent(INT64_MAX / 2, INT64_MAX - 1));
}

TEST(DownloadStatusViewTest, BarAndButtonsFollowTheStatus)
{
    using V = DOWNLOAD_STATUS_VIEW;
    struct ROW
    {
        int32_t status;
        V::BarAction bar;
        unsigned int text;
        int mode;
        bool open, resume, stop;
    };
    // A zero text or mode belongs to a bar that does not use it and is not compared below.
    const ROW rows[] = {
        {STATUS_FAILED, V::BarFramedText, 256, 0, false, true, false},
        {STATUS_STOPPED, V::BarPercent, 0, 2, false, true, false},
        {STATUS_COMPLETED, V::BarUnchanged, 0, 0, true, false, false},
        {STATUS_QUEUED, V::BarFramedText, 255, 0, false, false, true},
        {STATUS_NOT_STARTED, V::BarFramedText, 258, 0, false, true, false},
        {STATUS_SCHEDULED, V::BarUnchanged, 0, 0, false, true, false},
        {STATUS_CONNECTING, V::BarFramedText, 212, 0, false, false, true},
        {STATUS_DOWNLOADING, V::BarPercent, 0, 3, false, false, true},
    };
    for (const ROW &row : rows) {
        const V view = BuildDownloadStatusView(Item(row.status, 40, 100));
        EXPECT_EQ(row.bar, view.nBar) << row.status;
        if (row.bar == V::BarFramedText) {
            EXPECT_EQ(row.text, view.nBarTextID) << row.status;
        }
        if (row.bar == V::BarPercent) {
            EXPECT_EQ(row.mode, view.nBarMode) << row.status;
        }
        EXPECT_EQ(row.open, view.bOpenEnabled) << row.status;
        EXPECT_EQ(row.resume, view.bResumeEnabled) << row.status;
        EXPECT_EQ(row.stop, view.bStopEnabled) << row.status;
    }
}

TEST(DownloadStatusViewTest, AtHundredPercentTheBarSaysWhetherItCanBeResumed)
{
    // With a size of 0 any received data is 100 percent. The same status at 40 percent gives mode
    // 2 in the table above, here 3.
    DOWNLOAD_ITEM item = Item(STATUS_STOPPED, 500, 0);
    DOWNLOAD_STATUS_VIEW view = BuildDownloadStatusView(item);
    EXPECT_EQ(DOWNLOAD_STATUS_VIEW::BarPercent, view.nBar);
    EXPECT_EQ(3, view.nBarMode);
    item.CanbeResumed = 0;
    view = BuildDownloadStatusView(item);
    EXPECT_EQ(DOWNLOAD_STATUS_VIEW::BarFramedText, view.nBar);
    EXPECT_EQ(279u, view.nBarTextID);
    EXPECT_EQ(QStringLiteral("100% - a b.zip"), view.strCaption);
    // CanbeResumed is still 0 at this point, so the streaming text takes precedence over 279.
    item.IsStreaming = 1;
    EXPECT_EQ(249u, BuildDownloadStatusView(item).nBarTextID);
}

TEST(DownloadStatusViewTest, TextsOfARunningAndACompletedDownload)
{
    DOWNLOAD_ITEM item = Item(STATUS_DOWNLOADING, 2048, 4096);
    item.Speed = 1536;
    // 3725 seconds are 3600 + 2 * 60 + 5, and the speed of 1536 is 1.5 * 1024.
    item.TimeLeft = 3725;
    DOWNLOAD_STATUS_VIEW view = BuildDownloadStatusView(item);
    EXPECT_EQ(QStringLiteral("50% - a b.zip"), view.strCaption);
    EXPECT_EQ(QStringLiteral("/home/u/dl/"), view.strFolder);
    EXPECT_EQ(QStringLiteral("a b.zip"), view.strName);
    EXPECT_EQ(QStringLiteral("2.00 KB / 4.00 KB"), view.strBytes);
    EXPECT_EQ(QStringLiteral("1.50 KB/sec"), view.strSpeed);
    EXPECT_EQ(QStringLiteral("1:02:05"), view.strTimeLeft);
    item.Speed = 0;
    EXPECT_EQ(QStringLiteral("-"), BuildDownloadStatusView(item).strSpeed);
    item.Status = STATUS_STOPPED;
    // A speed left over from the transfer must not show once the item has stopped.
    item.Speed = 99;
    EXPECT_EQ(QStringLiteral("-"), BuildDownloadStatusView(item).strSpeed);
    item.Status = STATUS_COMPLETED;
    EXPECT_EQ(QStringLiteral("Completed - a b.zip"), BuildDownloadStatusView(item).strCaption);
}

TEST(DownloadStatusViewTest, ClosesOnCompletionOnlyWhenOpenedBeforeAndAsked)
{
    EXPECT_TRUE(ShouldCloseStatusOnCompletion(STATUS_COMPLETED, STATUS_DOWNLOADING, true));
    EXPECT_FALSE(ShouldCloseStatusOnCompletion(STATUS_COMPLETED, STATUS_DOWNLOADING, false));
    // An item that was already completed before keeps the window open even though closing is asked
    // for.
    EXPECT_FALSE(ShouldCloseStatusOnCompletion(STATUS_COMPLETED, STATUS_COMPLETED, true));
    EXPECT_FALSE(ShouldCloseStatusOnCompletion(STATUS_DOWNLOADING, STATUS_QUEUED, true));
}

} // namespace
