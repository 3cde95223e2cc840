// Downloads onto a file system that fills up: a small tmpfs of the test's own,
// fed by a real nginx. Skipped where no tmpfs can be mounted (no root).
#include "JobTestSupport.h"

#include "engine/jobs/NewBlockAllocator.h"
#include "support/NginxServer.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

using namespace quarn::test;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kCell = 4096;
// 65536 bytes. The saved state is read in these units: a block is done, or a number of cells from
// its beginning are.
constexpr uint64_t kBlock = 16 * kCell;

// A tmpfs mounted on a temporary folder for one test, unmounted at its end.
class SmallDisk
{
public:
    ~SmallDisk()
    {
        // MNT_DETACH takes the mount away even if a file on it is still open. It has to happen
        // before m_dir is destroyed, which follows this body and removes the folder.
        if (m_mounted)
            umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }

    bool Mount(uint64_t bytes)
    {
        // For 8 MiB the option reads "size=8388608". Mounting normally needs root, so a failure is
        // kept as text for the skip message.
        const QByteArray options = "size=" + QByteArray::number(qulonglong(bytes));
        m_mounted = m_dir.isValid()
            && mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData())
                == 0;
        if (!m_mounted)
            m_error = std::strerror(errno);
        return m_mounted;
    }

    bool Resize(uint64_t bytes)
    {
        const QByteArray options = "size=" + QByteArray::number(qulonglong(bytes));
        // MS_REMOUNT changes the limit of the mounted file system and keeps the files on it.
        return mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_REMOUNT,
                     options.constData())
            == 0;
    }

    // Writes a file of zeros until the file system refuses more.
    void FillUp(const QString &name) const
    {
        const int fd = open(QFile::encodeName(Path(name)).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const std::vector<char> zeros(kBlock, 0);
        // A write that fits only in part returns a positive count, so the loop goes on and takes
        // the last free bytes; the next write fails and ends it.
        while (write(fd, zeros.data(), zeros.size()) > 0) { }
        close(fd);
    }

    uint64_t FreeBytes() const
    {
        // The word struct is needed because statvfs is also the name of the function called below.
        // The empty braces zero the fields, so a failed call yields 0 bytes.
        struct statvfs info
        {
        };
        statvfs(QFile::encodeName(m_dir.path()).constData(), &info);
        // f_bavail counts units of f_frsize bytes, hence the product; it is widened first so that
        // it cannot overflow 32 bits.
        return uint64_t(info.f_bavail) * info.f_frsize;
    }

    QString Path(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }
    // Hidden files are listed too, so a leftover whose name starts with a dot is noticed.
    QStringList Files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }
    std::string Error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    std::string m_error;
};

// One request as the access log gives it: when it began (ms since 1970),
// status, first byte asked for (0 without a range).
struct LoggedRequest
{
    int64_t startMs = 0;
    int status = 0;
    uint64_t first = 0;
};

// Expects the four fields in the order SetUp gives the log format. The line "100.500 2.250 206
// bytes=65536-131071" becomes start 98250, status 206, first 65536. Without a range the server
// logs "-" and first stays 0, just as for a range that begins at 0.
std::vector<LoggedRequest> ReadLog(const NginxServer &server)
{
    std::vector<LoggedRequest> requests;
    const QByteArray log = FileContent(server.Dir() + QStringLiteral("/access.log"));
    for (const QByteArray &line : log.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // Drops the empty piece after the last line break and a line that is not completely
        // written yet.
        if (fields.size() != 4)
            continue;
        LoggedRequest request;
        // Written when the request ended, with its duration.
        request.startMs = int64_t((fields[0].toDouble() - fields[1].toDouble()) * 1000);
        request.status = fields[2].toInt();
        if (fields[3].startsWith("bytes="))
            request.first = fields[3].mid(6, fields[3].indexOf('-') - 6).toULongLong();
        requests.push_back(request);
    }
    return requests;
}

} // namespace

class DownloadingJobDiskFull : public JobFixture
{
protected:
    void SetUp() override
    {
        JobFixture::SetUp();
        // Slow enough that the disk can fill while the download runs; a small
        // send buffer keeps loopback's first burst small.
        m_server.SetListenParameters(QStringLiteral("sndbuf=65536"));
        // ReadLog takes these fields by position and splits at spaces, so a change here has to be
        // made there as well.
        m_server.SetLogFormat(QStringLiteral("$msec $request_time $status $http_range"));
        // /nolength/ is sent chunked, without a length.
        m_server.SetServerText(QStringLiteral("location / { limit_rate 1m; }\n"
                                              "location /nolength/ { ssi on; ssi_types *; }"));
        ASSERT_TRUE(m_server.Start()) << m_server.Error().toStdString();
    }

    // Called by each test rather than by SetUp, because the sizes differ and a test that cannot
    // mount skips itself.
    bool MountDisk(uint64_t bytes) { return m_disk.Mount(bytes); }

    // A download into the small disk.
    uint32_t AddToDisk(const QString &path, const QString &name, uint32_t connections)
    {
        // Just the target path points into the small disk; the record itself goes to the fixture's
        // store.
        DOWNLOAD_ITEM item;
        item.URL = item.URLorg = m_server.Url(path);
        item.FileName = m_disk.Path(name);
        item.Status = STATUS_NOT_STARTED;
        item.SplitDownloadNum = connections;
        uint32_t id = 0;
        EXPECT_EQ(0u, m_store.AddItem(id, item));
        return id;
    }

    NginxServer m_server;
    SmallDisk m_disk;
};

TEST_F(DownloadingJobDiskFull, ADiskThatFillsUpKeepsTheStateAndStartContinues)
{
    // The file of about 6 MiB fits on this disk by itself, so it takes the filler to make the
    // download fail.
    if (!MountDisk(8 * kMiB))
        GTEST_SKIP() << "cannot mount a tmpfs here (" << m_disk.Error() << "): the full-disk cases need one";
    // The extra 1234 bytes leave a short last cell behind the 1536 full ones. The comparison below
    // handles it because mid() cuts both sides at the end of the data.
    const QByteArray data = RandomBytes(qsizetype(6 * kMiB + 1234), 31);
    ASSERT_TRUE(m_server.WriteFile(QStringLiteral("big.bin"), data));
    const uint32_t id = AddToDisk(QStringLiteral("/big.bin"), QStringLiteral("big.bin"), 2);

    Running r = StartJob(id, TaskFor(id));
    // Waits until there is progress worth saving. An early end also stops the wait, so the next
    // check can tell the two cases apart without sitting out the timeout.
    ASSERT_TRUE(
        WaitFor([&] { return r.job->GetProgress().nReceived >= kMiB || r.ends->load() != 0; }, 60000));
    ASSERT_EQ(0, r.ends->load()) << "the download ended before the disk filled";
    m_disk.FillUp(QStringLiteral("filler"));
    WaitEnd(r);

    const DOWNLOAD_ITEM failed = Item(id);
    ASSERT_EQ(STATUS_FAILED, failed.Status);
    EXPECT_EQ(uint32_t(STOP_REASON_DISK_FULL), failed.StopReason);
    EXPECT_EQ(QStringLiteral("Failed (disk full)"), GetStatusText(failed.Status, failed.StopReason));
    // The stored block state claims exactly cells that are on the disk.
    CNewBlockAllocator saved;
    ASSERT_EQ(1, saved.Init(uint64_t(data.size()), 0, failed.BlockInfo)) << "a block state was saved";
    EXPECT_EQ(saved.GetDoneBytes(), uint64_t(failed.TotalBytesReceived));
    // The job had reported this much before the disk was filled, and the failure must not lose it.
    EXPECT_GE(saved.GetDoneBytes(), kMiB);
    EXPECT_LT(saved.GetDoneBytes(), uint64_t(data.size()));
    // Offset 151552 lies in block 2, which begins at 131072, and is cell 5 there. It counts as
    // done if the whole block is done or at least six of its cells are.
    const auto cellDone = [&](uint64_t offset) {
        const uint32_t block = uint32_t(offset / kBlock);
        return saved.GetBlockState(block) == BLOCK_DONE
            || (offset % kBlock) / kCell < saved.GetBlockDoneCells(block);
    };
    ASSERT_FALSE(failed.TempFileName.isEmpty());
    const QByteArray onDisk = FileContent(failed.TempFileName, "<missing>");
    for (uint64_t offset = 0; offset < uint64_t(data.size()); offset += kCell) {
        if (cellDone(offset)) {
            ASSERT_TRUE(onDisk.mid(qsizetype(offset), qsizetype(kCell))
                        == data.mid(qsizetype(offset), qsizetype(kCell)))
                << "a cell claimed at " << offset << " is not on disk";
        }
    }

    // Space comes back; Start asks from the first cell the state lacks and
    // never for a cell it holds (the probe excepted, which asks from the
    // first byte). The first run's requests may be logged late: they began
    // before.
    uint64_t firstMissing = 0;
    // The saved count is below the file's size, so a missing cell exists. With blocks 0 to 2 done
    // and four cells of block 3, the search stops at 212992.
    while (cellDone(firstMissing))
        firstMissing += kCell;
    ASSERT_TRUE(QFile::remove(m_disk.Path(QStringLiteral("filler"))));
    // Taken between the two runs and compared with the start times from the log, which come from
    // the same machine's clock.
    const int64_t secondRun = QDateTime::currentMSecsSinceEpoch();
    RunJob(id, TaskFor(id));
    const DOWNLOAD_ITEM done = Item(id);
    ASSERT_EQ(STATUS_COMPLETED, done.Status);
    EXPECT_EQ(Sha256(data), FileSha256(done.FileName));
    EXPECT_EQ(uint64_t(data.size()), uint64_t(done.TotalBytesReceived));
    bool continued = false;
    for (const LoggedRequest &request : ReadLog(m_server)) {
        // Leaves out the first run, and in the second the probe and whatever else starts at byte
        // 0.
        if (request.startMs < secondRun || request.first == 0)
            continue;
        continued = continued || request.first == firstMissing;
        // 206 means the server sent just the range asked for; a 200 would be the whole file again.
        EXPECT_EQ(206, request.status);
        EXPECT_FALSE(cellDone(request.first)) << "fetched again from " << request.first;
    }
    EXPECT_TRUE(continued) << "the second run asked from " << firstMissing;
}

TEST_F(DownloadingJobDiskFull, AFileLargerThanTheDiskFailsAtOnceWithTheReason)
{
    if (!MountDisk(2 * kMiB))
        GTEST_SKIP() << "cannot mount a tmpfs here (" << m_disk.Error() << "): the full-disk cases need one";
    const QByteArray data = RandomBytes(qsizetype(3 * kMiB), 32);
    ASSERT_TRUE(m_server.WriteFile(QStringLiteral("large.bin"), data));
    const uint32_t id = AddToDisk(QStringLiteral("/large.bin"), QStringLiteral("large.bin"), 1);
    RunJob(id, TaskFor(id));
    const DOWNLOAD_ITEM failed = Item(id);
    ASSERT_EQ(STATUS_FAILED, failed.Status);
    EXPECT_EQ(uint32_t(STOP_REASON_DISK_FULL), failed.StopReason);
    // The length is known before any data is written, so the job can fail early: no block state is
    // stored and no file stays on the disk.
    EXPECT_EQ(0, failed.BlockInfo.GetSize());
    EXPECT_TRUE(m_disk.Files().isEmpty()) << m_disk.Files().join(QLatin1Char(' ')).toStdString();

    // The same record is started again after its failure. With 8 MiB the 3 MiB file fits, and the
    // download completes from an empty state.
    ASSERT_TRUE(m_disk.Resize(8 * kMiB));
    RunJob(id, TaskFor(id));
    const DOWNLOAD_ITEM done = Item(id);
    ASSERT_EQ(STATUS_COMPLETED, done.Status);
    EXPECT_EQ(Sha256(data), FileSha256(done.FileName));
}

TEST_F(DownloadingJobDiskFull, WithoutALengthTheTemporaryFileGoes)
{
    if (!MountDisk(2 * kMiB))
        GTEST_SKIP() << "cannot mount a tmpfs here (" << m_disk.Error() << "): the full-disk cases need one";
    QByteArray data = RandomBytes(qsizetype(4 * kMiB), 33);
    // One character replaces another, so the length stays at 4 MiB, twice what the disk holds.
    data.replace('<', 'x'); // nothing the include filter would read as a command
    ASSERT_TRUE(m_server.WriteFile(QStringLiteral("nolength/stream.bin"), data));
    // Measured while the disk is still empty, to be compared once the download has failed.
    const uint64_t freeBefore = m_disk.FreeBytes();
    const uint32_t id = AddToDisk(QStringLiteral("/nolength/stream.bin"), QStringLiteral("stream.bin"), 1);
    RunJob(id, TaskFor(id));
    const DOWNLOAD_ITEM failed = Item(id);
    ASSERT_EQ(STATUS_FAILED, failed.Status);
    EXPECT_EQ(0u, failed.CanbeResumed) << "the server gave no length";
    EXPECT_EQ(uint32_t(STOP_REASON_DISK_FULL), failed.StopReason);
    // Without a length the download cannot be resumed, so the partial data is of no use: the
    // temporary file, its name and the byte count all go, unlike in the first test, where they are
    // kept.
    EXPECT_TRUE(failed.TempFileName.isEmpty());
    EXPECT_EQ(0, failed.TotalBytesReceived);
    EXPECT_TRUE(m_disk.Files().isEmpty()) << m_disk.Files().join(QLatin1Char(' ')).toStdString();
    // The free space also reveals a file that was deleted but is still held open, which the
    // listing above cannot show.
    EXPECT_EQ(freeBefore, m_disk.FreeBytes()) << "the space is free again";
}
