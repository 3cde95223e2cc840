// Servers that misbehave on purpose: answers cut before a whole cell arrived,
// an announced length far beyond what follows, ranges answered with the whole
// file. The job must neither hammer the server nor leave debris behind, and
// must finish what a careful peer finishes.
#include "JobTestSupport.h"

#include "support/FaultyHttpServer.h"
#include "support/ScriptedServer.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <vector>

using namespace quarn::test;
using Clock = std::chrono::steady_clock;

namespace {

// The start of "Range: bytes=<n>-" in a request, 0 when there is none.
qsizetype RangeStart(const QByteArray &request)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Range: bytes=(\\d+)-")).match(QString::fromLatin1(request));
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

// When each connection of a scripted server began, for the pauses between them.
class ConnectionTimes
{
public:
    void Note()
    {
        std::lock_guard lock(m_mutex);
        m_times.push_back(Clock::now());
    }
    // The shortest pause between two connections in a row, in ms.
    long long ShortestGapMs() const
    {
        std::lock_guard lock(m_mutex);
        long long shortest = LLONG_MAX;
        for (size_t i = 1; i < m_times.size(); ++i)
            shortest = std::min<long long>(
                shortest,
                std::chrono::duration_cast<std::chrono::milliseconds>(m_times[i] - m_times[i - 1]).count());
        return shortest;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Clock::time_point> m_times;
};

class DownloadingJobHostile : public JobFixture
{
protected:
    // Runs the job to its end; a job still running after 20 s is stopped, so a
    // job that never gives up fails the test instead of hanging it.
    void RunBounded(uint32_t id, JOB_TASK_INFO *task)
    {
        Running r = StartJob(id, task);
        if (!WaitFor([&r] { return r.ends->load() != 0; }, 20000)) {
            ADD_FAILURE() << "the job did not give up by itself";
            r.job->Stop(false);
        }
        WaitEnd(r);
    }

    // Files left in the download folder.
    QStringList Leftovers() const { return QDir(m_downloads.path()).entryList(QDir::Files); }
};

} // namespace

TEST_F(DownloadingJobHostile, AConnectionCutBeforeAWholeCellRetriesAfterTheDelayWithinTheLimit)
{
    // Whole blocks only: no short last cell that a cut could still complete.
    const QByteArray data = RandomBytes(4 * 65536, 21);
    struct Case
    {
        const char *name;
        bool whole200; // 200 with the file's length; else a correct 206
        qsizetype cut; // body bytes sent before the close
        uint32_t connections;
    };
    const Case cases[] = {
        {"200-long-length", true, 10, 1},    {"206-cut-10", false, 10, 1},
        {"206-cut-1000", false, 1000, 1},    {"206-cut-4095", false, 4095, 1},
        {"206-cut-4095-x4", false, 4095, 4},
    };
    constexpr uint32_t kRetries = 3;
    constexpr uint32_t kDelayMs = 250;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionTimes times;
        ScriptedServer server([&](ScriptedServer::Connection &conn) {
            times.Note();
            const qsizetype start = RangeStart(conn.ReadRequest());
            const QByteArray head = c.whole200
                ? "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(data.size()) + "\r\n\r\n"
                : "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(start) + "-"
                    + QByteArray::number(data.size() - 1) + "/" + QByteArray::number(data.size())
                    + "\r\nContent-Length: " + QByteArray::number(data.size() - start) + "\r\n\r\n";
            conn.Send(head + data.mid(c.whole200 ? 0 : start, c.cut));
        });
        ASSERT_TRUE(server.Start());
        const uint32_t id =
            AddDownload(server.Url(QStringLiteral("/f")), QString::fromLatin1(c.name), c.connections);
        JOB_TASK_INFO *task = TaskFor(id);
        task->m_dwRetryCount = kRetries;
        task->m_dwRetryDelay = kDelayMs;
        RunBounded(id, task);

        const DOWNLOAD_ITEM item = Item(id);
        EXPECT_EQ(STATUS_FAILED, item.Status);
        EXPECT_EQ(0u, item.StopReason) << "retries used up";
        // Each connection's first request, then one request per retry.
        EXPECT_LE(server.ConnectionCount(), int(c.connections + kRetries))
            << "requests bounded by the retry limit";
        EXPECT_GE(server.ConnectionCount(), int(kRetries + 1));
        EXPECT_TRUE(Leftovers().isEmpty()) << "no cell arrived, so no file stays";
        if (c.connections == 1) {
            EXPECT_GE(times.ShortestGapMs(), kDelayMs * 9 / 10) << "the retry delay between attempts";
        }
        server.Stop();
    }
}

TEST_F(DownloadingJobHostile, ATemporaryFileHoldsOnlyWhatArrived)
{
    // 4 GiB announced, 10 bytes sent: nothing of the announced size reaches
    // the disk, and the failed download leaves no file behind.
    ScriptedServer liar([](ScriptedServer::Connection &c) {
        c.ReadRequest();
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 4294967295\r\n\r\n0123456789");
    });
    ASSERT_TRUE(liar.Start());
    const uint32_t empty = AddDownload(liar.Url(QStringLiteral("/huge")), QStringLiteral("huge.bin"));
    RunBounded(empty, TaskFor(empty));
    EXPECT_EQ(STATUS_FAILED, Item(empty).Status);
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(QLatin1Char(' ')).toStdString();

    // Five cells arrive, then every answer breaks off: the file keeps those
    // cells and is as long as they reach, not as the whole file.
    const QByteArray data = RandomBytes(8 * 65536, 22);
    ScriptedServer cut([&](ScriptedServer::Connection &c) {
        const qsizetype start = RangeStart(c.ReadRequest());
        c.Send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(start) + "-"
               + QByteArray::number(data.size() - 1) + "/" + QByteArray::number(data.size())
               + "\r\nContent-Length: " + QByteArray::number(data.size() - start) + "\r\n\r\n"
               + data.mid(start, c.Index() == 0 ? 5 * 4096 + 10 : 10));
    });
    ASSERT_TRUE(cut.Start());
    const uint32_t partial = AddDownload(cut.Url(QStringLiteral("/f")), QStringLiteral("partial.bin"));
    RunBounded(partial, TaskFor(partial));
    const DOWNLOAD_ITEM item = Item(partial);
    EXPECT_EQ(STATUS_FAILED, item.Status);
    const QByteArray written = FileContent(item.TempFileName, "<missing>");
    EXPECT_EQ(5 * 4096, written.size()) << "as long as the cells that arrived";
    EXPECT_TRUE(written == data.left(5 * 4096)) << "the cells that arrived";
}

TEST_F(DownloadingJobHostile, RangesAnsweredWithTheWholeFileMeanNoRanges)
{
    // Every ranged request gets the whole file as a 206: the connections that
    // asked from an offset give their blocks back and end, and the download
    // goes on, on the connection that reads from the start.
    const QByteArray data = RandomBytes(40 * 65536 + 321, 23);
    FaultyHttpServer server(data);
    FaultyHttpServer::Options whole;
    whole.wholeFileAs206 = true;
    whole.pieceBytes = 16 * 1024; // the first connection is still reading when the others ask
    whole.pauseMs = 1;
    server.SetOptions(whole);
    ASSERT_TRUE(server.Start());
    for (const uint32_t connections : {4u, 8u}) {
        SCOPED_TRACE(connections);
        server.ClearRequests();
        const uint32_t id = AddDownload(server.Url() + QStringLiteral("?%1").arg(connections),
                                        QStringLiteral("whole-%1.bin").arg(connections), connections);
        RunBounded(id, TaskFor(id));
        const DOWNLOAD_ITEM item = Item(id);
        ASSERT_EQ(STATUS_COMPLETED, item.Status);
        EXPECT_EQ(Sha256(FileContent(item.FileName, "<missing>")), Sha256(data));
        EXPECT_EQ(1u, item.SplitDownloadNum) << "one connection from now on";
        EXPECT_EQ(0u, item.ServerSupportResume);
        const std::vector<FaultyHttpServer::Request> log = server.Requests();
        // Connections that started together may each have asked before the
        // first answer told them; none asks a second time.
        std::set<uint64_t> offsets;
        int atOffset = 0;
        for (const auto &request : log) {
            if (request.first > 0) {
                ++atOffset;
                offsets.insert(request.first);
            }
        }
        EXPECT_LT(atOffset, int(connections)) << "each extra connection asks once and ends";
        EXPECT_EQ(size_t(atOffset), offsets.size()) << "no offset is asked twice";
    }
}

TEST_F(DownloadingJobHostile, AServerWithoutRangesStartsOverFromTheFirstByteWithinTheRetryLimit)
{
    const QByteArray data = RandomBytes(24 * 65536 + 99, 24);
    FaultyHttpServer server(data);
    ASSERT_TRUE(server.Start());
    FaultyHttpServer::Options cut;
    cut.ignoreRanges = true;
    cut.dropAfter = 3 * 65536 + 777;

    // The first answer breaks off: the next one starts from the first byte,
    // what is on disk is skipped, and the download completes.
    cut.dropAnswers = 1;
    server.SetOptions(cut);
    const uint32_t once = AddDownload(server.Url() + QStringLiteral("?once"), QStringLiteral("once.bin"), 4);
    RunBounded(once, TaskFor(once));
    EXPECT_EQ(STATUS_COMPLETED, Item(once).Status);
    EXPECT_EQ(Sha256(FileContent(Item(once).FileName, "<missing>")), Sha256(data));
    EXPECT_LE(server.RequestCount(), 3) << "the probe, one ranged reopen that learns, one from the start";

    // Every answer breaks off at the same place: no answer brings a new cell
    // after the first, so the retry limit ends the download.
    cut.dropAnswers = -1;
    server.SetOptions(cut);
    server.ClearRequests();
    const uint32_t always =
        AddDownload(server.Url() + QStringLiteral("?always"), QStringLiteral("always.bin"), 4);
    JOB_TASK_INFO *task = TaskFor(always);
    RunBounded(always, task);
    const DOWNLOAD_ITEM item = Item(always);
    EXPECT_EQ(STATUS_FAILED, item.Status);
    EXPECT_LE(server.RequestCount(), int(2 + 2 + 1)) << "the probe, the ranged reopen, the retry limit of 2";
    const QByteArray written = FileContent(item.TempFileName, "<missing>");
    EXPECT_EQ(3 * 65536, written.size());
    EXPECT_TRUE(written == data.left(3 * 65536)) << "the three blocks of the first answer, nothing misplaced";
}
