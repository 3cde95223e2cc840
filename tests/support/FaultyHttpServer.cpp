/*
 * Serves one in-memory file over HTTP and spoils the answers as the current options demand. An
 * acceptor thread takes connections from the listener and starts one worker thread for each; Serve
 * reads the request, chooses a status and byte span, logs the request, then sends the body in
 * pieces while adding to the logged count. The tests' thread and the workers share the options,
 * the log and the set of open sockets under m_mutex. Stop wakes, joins and closes in a fixed
 * order, and the destructor runs it too.
 */
#include "support/FaultyHttpServer.h"

#include <QList>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace quarn::test {

namespace {

using Clock = std::chrono::steady_clock;

// No client of these tests is silent for this long unless it is gone.
constexpr int kIdleLimitMs = 15000;
// Checked before each receive, so a head may pass the limit by one buffer at most, 4096 bytes.
constexpr qsizetype kMaxRequestHead = 64 * 1024;

const char *Reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    default:
        return "Status";
    }
}

// "Range: bytes=<first>-[<last>]"; the suffix form and lists are not ranges here.
bool ParseRange(const QByteArray &head, uint64_t &first, int64_t &last)
{
    // Splitting at the line feed leaves the carriage return, which trimmed() removes. The first
    // Range header decides the result, and the outputs count only when this returns true.
    for (const QByteArray &line : head.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.toLower().startsWith("range:"))
            continue;
        QByteArray value = trimmed.mid(6).trimmed();
        if (!value.toLower().startsWith("bytes="))
            return false;
        value = value.mid(6);
        const qsizetype dash = value.indexOf('-');
        // A dash at 0 is the suffix form ("-500") and -1 means there is no dash; both are refused,
        // so the request counts as not ranged.
        if (dash <= 0 || value.contains(','))
            return false;
        bool ok = false;
        first = value.left(dash).toULongLong(&ok);
        if (!ok)
            return false;
        const QByteArray tail = value.mid(dash + 1);
        // An open end stays -1: "bytes=100-" gives first 100 and last -1, while "bytes=100-199"
        // gives 100 and 199.
        last = -1;
        if (!tail.isEmpty()) {
            last = tail.toLongLong(&ok);
            if (!ok || last < int64_t(first))
                return false;
        }
        return true;
    }
    return false;
}

} // namespace

FaultyHttpServer::FaultyHttpServer(QByteArray content, QString path)
    : m_content(std::move(content))
    , m_path(std::move(path))
{
}

FaultyHttpServer::~FaultyHttpServer()
{
    // The threads use this object's members, so they must be joined before those are destroyed.
    Stop();
}

void FaultyHttpServer::SetOptions(const Options &options)
{
    std::lock_guard lock(m_mutex);
    m_options = options;
    // Restarts the count, so dropAnswers applies afresh to the answers that follow this call.
    m_fileAnswers = 0;
}

FaultyHttpServer::Options FaultyHttpServer::GetOptions() const
{
    std::lock_guard lock(m_mutex);
    return m_options;
}

bool FaultyHttpServer::Start()
{
    // The port is known and connections can queue once this returns, even before the acceptor
    // thread runs.
    if (!m_listener.Open(64))
        return false;
    m_acceptor = std::thread(&FaultyHttpServer::AcceptLoop, this);
    return true;
}

void FaultyHttpServer::Stop()
{
    // The acceptor goes first, so that no new worker can appear after the open sockets are shut
    // down. The listener closes last, because the workers still wait on its wake descriptor. A
    // second call finds nothing left to do.
    m_listener.Wake();
    if (m_acceptor.joinable())
        m_acceptor.join();
    {
        // Breaks sends and receives under the workers' feet; each closes its own.
        std::lock_guard lock(m_mutex);
        // Shut down rather than closed: the number stays reserved until its worker closes it, so
        // it cannot come to mean another socket in between.
        for (const int fd : m_openFds)
            shutdown(fd, SHUT_RDWR);
    }
    ReapWorkers(true);
    m_listener.Close();
}

QString FaultyHttpServer::Url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(path);
}

std::vector<FaultyHttpServer::Request> FaultyHttpServer::Requests() const
{
    // Returns a copy, since workers may append to the log as soon as the lock is released.
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int FaultyHttpServer::RequestCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_requests.size());
}

void FaultyHttpServer::ClearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

uint64_t FaultyHttpServer::BodyBytesSent() const
{
    std::lock_guard lock(m_mutex);
    uint64_t total = 0;
    for (const Request &request : m_requests)
        total += request.bodySent;
    return total;
}

bool FaultyHttpServer::WasServed(uint64_t offset, uint64_t length) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_requests.begin(), m_requests.end(), [&](const Request &request) {
        // Two half-open spans overlap when each starts before the other ends. With bytes 0 to 99
        // sent, asking for offset 100 is false and for offset 99 is true.
        return request.bodySent > 0 && request.bodyStart < offset + length
            && offset < request.bodyStart + request.bodySent;
    });
}

bool FaultyHttpServer::SendAll(int fd, const char *data, size_t size) const
{
    size_t sent = 0;
    while (sent < size) {
        // The time limit applies to each wait, not to the whole transfer, so a slow client that
        // keeps reading is not cut off.
        if (m_listener.Woken() || !m_listener.WaitFor(fd, POLLOUT, kIdleLimitMs))
            return false;
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the
        // test process. MSG_DONTWAIT keeps a large send from blocking where the wake could not
        // reach it.
        const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

bool FaultyHttpServer::ReadRequest(int fd, QByteArray &head) const
{
    // One deadline covers the whole head, so a client that trickles bytes cannot extend it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kIdleLimitMs);
    while (!head.contains("\r\n\r\n")) {
        const int left =
            int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (left <= 0 || head.size() > kMaxRequestHead || !m_listener.WaitFor(fd, POLLIN, left))
            return false;
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        head.append(buffer, n);
    }
    return true;
}

size_t FaultyHttpServer::Log(const Request &request)
{
    std::lock_guard lock(m_mutex);
    m_requests.push_back(request);
    // The index lets Serve add the sent bytes to this entry while the body goes out.
    return m_requests.size() - 1;
}

void FaultyHttpServer::AddSent(size_t index, uint64_t count, bool dropped)
{
    std::lock_guard lock(m_mutex);
    if (index < m_requests.size()) { // ClearRequests may have run meanwhile
        m_requests[index].bodySent += count;
        m_requests[index].dropped = m_requests[index].dropped || dropped;
    }
}

void FaultyHttpServer::ReapWorkers(bool all)
{
    // Workers are moved out under the lock but joined without it, because a worker needs the same
    // mutex to finish; joining while holding it would deadlock.
    std::vector<std::unique_ptr<Worker>> finished;
    {
        std::lock_guard lock(m_mutex);
        // Those to keep are moved to the front. With all set, the test is false for each worker,
        // so the whole list is taken.
        auto keep = std::partition(m_workers.begin(), m_workers.end(),
                                   [all](const std::unique_ptr<Worker> &w) { return !all && !w->done; });
        std::move(keep, m_workers.end(), std::back_inserter(finished));
        m_workers.erase(keep, m_workers.end());
    }
    for (auto &worker : finished)
        worker->thread.join();
}

void FaultyHttpServer::AcceptLoop()
{
    for (int fd; (fd = m_listener.Accept()) >= 0;) {
        // Joins finished workers at each new connection, so they do not pile up during a long
        // test.
        ReapWorkers(false);
        auto worker = std::make_unique<Worker>();
        Worker *raw = worker.get();
        std::lock_guard lock(m_mutex);
        // Registered before the thread starts, so the worker's own erase is sure to find it.
        m_openFds.insert(fd);
        // The raw pointer stays valid when the unique_ptr moves into the list, since the Worker
        // itself does not move.
        raw->thread = std::thread(&FaultyHttpServer::Serve, this, fd, raw);
        m_workers.push_back(std::move(worker));
    }
}

void FaultyHttpServer::Serve(int fd, Worker *worker)
{
    QByteArray head;
    if (ReadRequest(fd, head)) {
        Request request;
        const QByteArray requestLine = head.left(head.indexOf("\r\n"));
        const QList<QByteArray> words = requestLine.split(' ');
        request.path = words.size() >= 2 ? words[1] : QByteArray();
        // The query tells downloads of one file apart; it names nothing here.
        const qsizetype query = request.path.indexOf('?');
        const QByteArray path = query < 0 ? request.path : request.path.left(query);
        request.ranged = ParseRange(head, request.first, request.last);

        Options options;
        int answerIndex = -1;
        {
            std::lock_guard lock(m_mutex);
            // One copy serves the whole answer, so a SetOptions call during the body does not mix
            // two sets of faults.
            options = m_options;
        }
        const uint64_t size = uint64_t(m_content.size());
        QByteArray header;
        uint64_t bodyLength = 0;
        // The redirect is tested first, so it wins even if the same path is also the file's or the
        // missing one.
        if (!options.redirectPath.isEmpty() && path == options.redirectPath.toUtf8()) {
            request.status = 302;
            header = "Location: " + Url().toUtf8() + "\r\nContent-Length: 0\r\n";
        } else if (path != m_path.toUtf8() || path == options.missingPath.toUtf8()) {
            request.status = 404;
            header = "Content-Length: 0\r\n";
        } else if (request.ranged && !options.ignoreRanges && size > 0) {
            // An empty file never gets here, so size - 1 below cannot wrap. For 1000 bytes,
            // "bytes=1000-" gets 416 and "bytes=999-" gets the last byte.
            if (request.first >= size) {
                request.status = 416;
                header = "Content-Range: bytes */" + QByteArray::number(qulonglong(size))
                    + "\r\nContent-Length: 0\r\n";
            } else if (options.wholeFileAs206) {
                request.status = 206;
                // bodyStart stays 0, so the log shows the bytes really sent and not those asked
                // for.
                bodyLength = size;
                header = "Content-Range: bytes 0-" + QByteArray::number(qulonglong(size - 1)) + '/'
                    + QByteArray::number(qulonglong(size)) + "\r\n";
            } else {
                // The end is clamped to the file: for 1000 bytes, "bytes=900-1999" gives last 999,
                // a length of 100 and "bytes 900-999/1000".
                const uint64_t last =
                    request.last < 0 ? size - 1 : std::min<uint64_t>(uint64_t(request.last), size - 1);
                request.status = 206;
                request.bodyStart = request.first;
                bodyLength = last - request.first + 1;
                header = "Content-Range: bytes " + QByteArray::number(qulonglong(request.first)) + '-'
                    + QByteArray::number(qulonglong(last)) + '/' + QByteArray::number(qulonglong(size))
                    + "\r\n";
            }
        } else {
            request.status = 200;
            bodyLength = size;
        }
        const bool fileAnswer = request.status == 200 || request.status == 206;
        if (fileAnswer) {
            // Chunked wins when untilClose is set as well.
            if (options.chunked)
                header += "Transfer-Encoding: chunked\r\n";
            else if (!options.untilClose)
                header += "Content-Length: " + QByteArray::number(qulonglong(bodyLength)) + "\r\n";
            std::lock_guard lock(m_mutex);
            // Only 200 and 206 answers are counted, so redirects and errors do not use up
            // dropAnswers.
            answerIndex = m_fileAnswers++;
        }
        // Logged before the first byte of the answer, so a client that has seen the answer can
        // already find its request in the log.
        const size_t logIndex = Log(request);
        const QByteArray statusLine =
            "HTTP/1.1 " + QByteArray::number(request.status) + ' ' + Reason(request.status) + "\r\n";
        const QByteArray answerHead = statusLine + header + "Connection: close\r\n\r\n";
        bool ok = SendAll(fd, answerHead.constData(), size_t(answerHead.size()));

        // With dropAnswers 1, the answer with index 0 is cut and the next one is complete.
        const bool drop = fileAnswer && options.dropAfter > 0
            && (options.dropAnswers < 0 || answerIndex < options.dropAnswers);
        // A dropAfter at or beyond the body's length cuts nothing, and the request is not marked
        // as dropped.
        const uint64_t toSend = drop ? std::min(bodyLength, options.dropAfter) : bodyLength;
        // A piece of 0 bytes would never advance the loop below.
        const uint32_t piece = std::max<uint32_t>(options.pieceBytes, 1);
        for (uint64_t done = 0; ok && done < toSend;) {
            // With dropAfter 100000 and pieces of 65536, the pieces are 65536 and 34464 bytes.
            const uint64_t n = std::min<uint64_t>(piece, toSend - done);
            const char *data = m_content.constData() + request.bodyStart + done;
            if (options.chunked) {
                // Chunk sizes are hexadecimal: 65536 goes out as "10000".
                const QByteArray sizeLine = QByteArray::number(qulonglong(n), 16) + "\r\n";
                ok = SendAll(fd, sizeLine.constData(), size_t(sizeLine.size()))
                    && SendAll(fd, data, size_t(n)) && SendAll(fd, "\r\n", 2);
            } else {
                ok = SendAll(fd, data, size_t(n));
            }
            if (ok) {
                done += n;
                // Counted piece by piece after each send, so an answer that breaks off still shows
                // its finished pieces.
                AddSent(logIndex, n, false);
                m_listener.Sleep(options.pauseMs);
            }
        }
        // A cut chunked body gets no closing chunk; that absence is how the client can tell it is
        // incomplete.
        if (ok && drop && toSend < bodyLength)
            AddSent(logIndex, 0, true);
        else if (ok && fileAnswer && options.chunked)
            SendAll(fd, "0\r\n\r\n", 5);
    }
    {
        std::lock_guard lock(m_mutex);
        // Taken out of the set before close, so Stop cannot shut down a number the system has
        // already given to something else.
        m_openFds.erase(fd);
    }
    shutdown(fd, SHUT_RDWR);
    close(fd);
    // Must stay the last statement: it tells ReapWorkers that joining this thread will hardly
    // wait.
    worker->done = true;
}

} // namespace quarn::test
