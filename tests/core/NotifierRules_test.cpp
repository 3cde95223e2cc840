/*
 * Checks the notifier's decisions as plain function calls, with no window, sound or process behind
 * them. Option structs and a download item go in; a sound path, display texts, an argument list or
 * a message number come out. Several tests change one option or item step by step and ask again,
 * so a later check depends on the values set before it.
 */
#include "core/NotifierMessages.h"
#include "core/NotifierRules.h"
#include "store/NotifyRecord.h"

#include <gtest/gtest.h>

namespace {

// The sound paths are all set while the switches are still off, so silence in the first half comes
// from the switches and not from a missing path.
TEST(NotifierRulesTest, EachStatusPlaysItsSoundOnlyWhenSwitchedOn)
{
    SOUNDS_OPTIONS sounds;
    sounds.DownloadComplete = QStringLiteral("/s/complete.wav");
    sounds.DownloadFailed = QStringLiteral("/s/failed.wav");
    sounds.DownloadAdded = QStringLiteral("/s/added.wav");
    sounds.DownloadStarted = QStringLiteral("/s/started.wav");
    sounds.DownloadAuth = QStringLiteral("/s/auth.wav");
    sounds.AllDownloadsComplete = QStringLiteral("/s/all.wav");
    // Counts through the statuses, which relies on their values being consecutive from
    // STATUS_FAILED to STATUS_DOWNLOADING.
    for (int32_t status = STATUS_FAILED; status <= STATUS_DOWNLOADING; ++status)
        EXPECT_TRUE(NotifierSoundFor(sounds, NOTIFY_STATUSUPDATE, status).isEmpty()) << status;
    EXPECT_TRUE(NotifierSoundFor(sounds, NOTIFY_URLINSERT, -1).isEmpty());
    // Four sounds are switched on. The login and all-complete sounds are not, and no status below
    // expects them.
    sounds.DownloadCompletedSndEn = sounds.DownloadFailedSndEn = 1;
    sounds.DownloadAddedSndEn = sounds.DownloadStartedSndEn = 1;
    const struct
    {
        int32_t status;
        const char *sound;
    } rows[] = {
        {STATUS_FAILED, "/s/failed.wav"},      {STATUS_STOPPED, ""},
        {STATUS_COMPLETED, "/s/complete.wav"}, {STATUS_QUEUED, ""},
        {STATUS_NOT_STARTED, "/s/added.wav"},  {STATUS_SCHEDULED, ""},
        {STATUS_CONNECTING, "/s/started.wav"}, {STATUS_DOWNLOADING, ""},
    };
    for (const auto &row : rows)
        EXPECT_EQ(QString::fromLatin1(row.sound), NotifierSoundFor(sounds, NOTIFY_STATUSUPDATE, row.status))
            << row.status;
    // A new download plays the added sound, whatever status it starts in;
    // other notices play nothing, whatever their value.
    EXPECT_EQ(QStringLiteral("/s/added.wav"), NotifierSoundFor(sounds, NOTIFY_URLINSERT, -1));
    // STATUS_COMPLETED would play a sound in a status update, so silence here is due to the kind
    // of notice.
    for (uint32_t kind : {NOTIFY_URLDELETE, NOTIFY_URLUPDATE, NOTIFY_PROGRESS, NOTIFY_CATEGORYDELETE})
        EXPECT_TRUE(NotifierSoundFor(sounds, kind, STATUS_COMPLETED).isEmpty()) << kind;
}

TEST(NotifierRulesTest, CompletionTextsShowSizeTimeAndAverageSpeed)
{
    DOWNLOAD_ITEM item;
    item.FileName = QStringLiteral("/home/u/dl/a b.zip");
    item.Size = 10240;
    // 10240 bytes in 5 seconds are 2048 bytes a second, hence 2.00 KB/sec below.
    item.Elapsed = 5;
    NOTICE_TEXTS texts = CompletionNoticeTexts(item);
    EXPECT_EQ(QStringLiteral("a b.zip"), texts.strName);
    EXPECT_EQ(QStringLiteral("/home/u/dl/"), texts.strFolder);
    EXPECT_EQ(QStringLiteral("10.00 KB"), texts.strSize);
    EXPECT_EQ(QStringLiteral("0:00:05"), texts.strDuration);
    EXPECT_EQ(QStringLiteral("2.00 KB/sec"), texts.strSpeed);
    item.Elapsed = 0; // the whole size as the speed
    EXPECT_EQ(QStringLiteral("10.00 KB/sec"), CompletionNoticeTexts(item).strSpeed);
    // Nothing received in 7 seconds gives a speed of zero, and both texts change from KB to plain
    // bytes.
    item.Size = 0;
    item.Elapsed = 7;
    texts = CompletionNoticeTexts(item);
    EXPECT_EQ(QStringLiteral("0 Bytes"), texts.strSize);
    EXPECT_EQ(QStringLiteral("0 Bytes/sec"), texts.strSpeed);
}

// The placeholder is matched in any letter case and replaced once, even inside a longer argument:
// "--in=%file% %file%" keeps its second %file% as it is. Without a placeholder the path is added
// at the end. Quotes in the parameter group words, so "my log" stays one argument.
TEST(NotifierRulesTest, TheScannedFileIsAlwaysExactlyOneArgument)
{
    const QString plain = QStringLiteral("/dl/a b.zip");
    // Holds spaces, a quote and shell characters. The path must arrive unchanged as one argument,
    // so it may not be split or unquoted together with the parameter.
    const QString hostile = QStringLiteral("/dl/x\" ; rm -rf ~ ; $(id) `id`.zip");
    const struct
    {
        QString param;
        QString path;
        QStringList args;
    } rows[] = {
        {QStringLiteral("--scan %FILE% --quiet"),
         plain,
         {QStringLiteral("--scan"), plain, QStringLiteral("--quiet")}},
        {QString(), plain, {plain}},
        {QStringLiteral("--scan"), plain, {QStringLiteral("--scan"), plain}},
        {QStringLiteral("-f %File%"), plain, {QStringLiteral("-f"), plain}},
        {QStringLiteral("--in=%file% %file%"),
         plain,
         {QStringLiteral("--in=") + plain, QStringLiteral("%file%")}},
        {QStringLiteral("--scan \"%file%\" --log \"my log\""),
         plain,
         {QStringLiteral("--scan"), plain, QStringLiteral("--log"), QStringLiteral("my log")}},
        {QStringLiteral("--scan %file%"), hostile, {QStringLiteral("--scan"), hostile}},
        {QStringLiteral("--scan"), hostile, {QStringLiteral("--scan"), hostile}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(row.args, VirusScanArguments(row.param, row.path)) << row.param.toStdString();
}

// The options build up from one check to the next.
TEST(NotifierRulesTest, OnlyNothingRunningOrWaitingEndsTheDay)
{
    COMPLETION_OPTIONS completion;
    EXPECT_EQ(0u, AllDoneMessage(0, 0, completion));
    completion.ShutdownQuarn = 1;
    EXPECT_EQ(UM_EXIT_APP, AllDoneMessage(0, 0, completion));
    completion.ShutdownComputer = 1; // wins over ending the program
    EXPECT_EQ(UM_SHUTDOWN_COMPUTER, AllDoneMessage(0, 0, completion));
    // Both options are still set here, so the 0 comes from the counts: one job in either of them
    // holds the message back.
    EXPECT_EQ(0u, AllDoneMessage(1, 0, completion));
    EXPECT_EQ(0u, AllDoneMessage(0, 1, completion));
}

} // namespace
