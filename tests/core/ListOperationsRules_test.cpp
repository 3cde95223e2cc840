/*
 * Checks the decisions behind the download list's commands without carrying any of them out.
 * ComputeCommandStates turns the selected downloads into enabled or disabled commands,
 * PickStartIDs chooses which rows a start request takes and in what order, and IsOwnDownloadFile
 * decides whether a path belongs to a download. The first two work on plain values; the last is
 * given real files and a link in a temporary folder.
 */
#include "core/list/ListOperations.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

SELECTED_DOWNLOAD D(int32_t status, bool resume = true)
{
    SELECTED_DOWNLOAD d;
    d.nStatus = status;
    d.bServerSupportResume = resume;
    return d;
}

SELECTED_DOWNLOAD Unreadable()
{
    SELECTED_DOWNLOAD d;
    d.bKnown = false;
    return d;
}

// Copy, delete and status are fixed to true because they hold for each non-empty selection in the
// table; the empty selection is written as COMMAND_STATES {} instead.
COMMAND_STATES S(bool open, bool start, bool stop, bool redownload, bool remove)
{
    COMMAND_STATES s;
    s.bOpen = open;
    s.bCopy = true;
    s.bStart = start;
    s.bStop = stop;
    s.bRedownload = redownload;
    s.bRemove = remove;
    s.bDelete = true;
    s.bStatus = true;
    return s;
}

TEST(CommandStates, FollowTheSelection)
{
    // Open needs every selected download finished, and redownload exactly one. A queued,
    // connecting or downloading item allows stop and blocks start and remove. An unfinished item
    // that cannot resume blocks start for the whole selection: stopped plus failed without resume
    // gives false, though the stopped one alone could start.
    const struct
    {
        const char *what;
        std::vector<SELECTED_DOWNLOAD> selection;
        COMMAND_STATES expected;
    } kCases[] = {
        {"nothing", {}, COMMAND_STATES {}},
        {"one finished", {D(STATUS_COMPLETED)}, S(true, false, false, true, true)},
        {"two finished", {D(STATUS_COMPLETED), D(STATUS_COMPLETED)}, S(true, false, false, false, true)},
        {"finished and downloading",
         {D(STATUS_COMPLETED), D(STATUS_DOWNLOADING)},
         S(false, false, true, false, false)},
        {"stopped", {D(STATUS_STOPPED)}, S(false, true, false, false, true)},
        {"stopped without resume", {D(STATUS_STOPPED, false)}, S(false, false, false, false, true)},
        {"stopped and failed without resume",
         {D(STATUS_STOPPED), D(STATUS_FAILED, false)},
         S(false, false, false, false, true)},
        {"scheduled", {D(STATUS_SCHEDULED)}, S(false, true, false, false, true)},
        {"not started", {D(STATUS_NOT_STARTED)}, S(false, true, false, false, true)},
        {"queued", {D(STATUS_QUEUED)}, S(false, false, true, false, false)},
        {"connecting", {D(STATUS_CONNECTING)}, S(false, false, true, false, false)},
        {"finished and stopped",
         {D(STATUS_COMPLETED), D(STATUS_STOPPED)},
         S(false, true, false, false, true)},
        {"stopped and downloading",
         {D(STATUS_STOPPED), D(STATUS_DOWNLOADING)},
         S(false, false, true, false, false)},
        {"unreadable", {Unreadable()}, S(false, false, false, false, true)},
    };
    for (const auto &c : kCases)
        EXPECT_EQ(c.expected, ComputeCommandStates(c.selection)) << c.what;
}

TEST(StartPick, FiltersByStatusAndOrder)
{
    // Id 0 is skipped even though its status is stopped. Selected keeps row order; All regroups as
    // not started, stopped, failed and leaves out the scheduled row, so 1, 2, 4, 5 becomes 4, 2,
    // 1.
    const std::vector<std::pair<uint32_t, int32_t>> rows = {
        {1, STATUS_FAILED},    {2, STATUS_STOPPED},     {3, STATUS_COMPLETED}, {4, STATUS_NOT_STARTED},
        {5, STATUS_SCHEDULED}, {6, STATUS_DOWNLOADING}, {0, STATUS_STOPPED},   {7, STATUS_QUEUED},
    };
    EXPECT_EQ((std::vector<uint32_t> {1, 2, 4, 5}), PickStartIDs(rows, StartPick::Selected));
    EXPECT_EQ((std::vector<uint32_t> {4, 2, 1}), PickStartIDs(rows, StartPick::All));
    EXPECT_EQ((std::vector<uint32_t> {4}), PickStartIDs(rows, StartPick::NotStarted));
}

TEST(OwnDownloadFile, OnlyTheDownloadsOwnFilesInItsFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/dl");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString outside = dir.path() + QStringLiteral("/precious.txt");
    for (const QString &name :
         {folder + QStringLiteral("/a.iso"), folder + QStringLiteral("/a.iso.qn#"), outside}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The link's own path lies inside the folder but leads outside, so a check on the path text
    // alone would accept it.
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/link.iso")));
    DOWNLOAD_ITEM item;
    item.FileName = folder + QStringLiteral("/a.iso");
    EXPECT_TRUE(IsOwnDownloadFile(item, item.FileName));
    EXPECT_TRUE(IsOwnDownloadFile(item, folder + QStringLiteral("/a.iso.qn#")));
    EXPECT_FALSE(IsOwnDownloadFile(item, outside));
    EXPECT_FALSE(IsOwnDownloadFile(item, folder + QStringLiteral("/../precious.txt")));
    EXPECT_FALSE(IsOwnDownloadFile(item, folder + QStringLiteral("/link.iso")));
    EXPECT_FALSE(IsOwnDownloadFile(item, folder));
    EXPECT_FALSE(IsOwnDownloadFile(item, QStringLiteral("a.iso")));
    EXPECT_FALSE(IsOwnDownloadFile(item, QString()));
    // A relative name gives no folder to compare with, so even an absolute path is refused.
    DOWNLOAD_ITEM relative;
    relative.FileName = QStringLiteral("a.iso");
    EXPECT_FALSE(IsOwnDownloadFile(relative, item.FileName));
}

} // namespace
