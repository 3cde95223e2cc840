#pragma once

#include "support/LoopbackListener.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace quarn::test {

// An HTTP/1.1 server on 127.0.0.1 that serves one file from memory with byte
// ranges and injects the faults a download must survive: connections dropped in
// the middle of the body, a slow trickle, ranges ignored or answered with the
// whole file, chunked bodies, bodies without a length, a redirect. Every connection gets its own thread and
// one answer ("Connection: close"). Every wait is bounded and ends at once on Stop, so a test never hangs on
// it. Each request is logged with the range it asked for and the body bytes it got, so a test can tell which
// parts were fetched.
//
// Options may be changed while the server runs; each request takes the options
// as they are when it arrives.
class FaultyHttpServer
{
public:
    struct Options
    {
        // After this many body bytes the connection is closed (0: never)...
        uint64_t dropAfter = 0;
        // ...on the first dropAnswers answers of the file since the options were
        // set; -1: on every answer.
        int dropAnswers = 1;
        // The body goes out in pieces of this size with a pause after each.
        uint32_t pieceBytes = 64 * 1024;
        int pauseMs = 0;
        // Always 200 with the whole file, whatever range was asked.
        bool ignoreRanges = false;
        // Every ranged request gets 206 with the whole file, labelled as such
        // ("bytes 0-<size - 1>/<size>"), whatever range was asked.
        bool wholeFileAs206 = false;
        // Chunked transfer coding instead of Content-Length.
        bool chunked = false;
        // Neither Content-Length nor chunks: the body ends with the connection.
        bool untilClose = false;
        // A request for this path gets a 302 to the file's path.
        QString redirectPath;
        // A request for this path gets a 404.
        QString missingPath;
    };

    struct Request
    {
        QByteArray path;        // as requested, query included (the query is ignored)
        bool ranged = false;    // a "Range: bytes=" header was sent
        uint64_t first = 0;     // its first byte
        int64_t last = -1;      // its last byte, -1 when open-ended
        int status = 0;         // the answer's status code
        uint64_t bodyStart = 0; // the file offset of the first body byte
        uint64_t bodySent = 0;  // body bytes written
        bool dropped = false;   // the connection was cut on purpose
    };

    explicit FaultyHttpServer(QByteArray content, QString path = QStringLiteral("/file.bin"));
    ~FaultyHttpServer();
    FaultyHttpServer(const FaultyHttpServer &) = delete;
    FaultyHttpServer &operator=(const FaultyHttpServer &) = delete;

    void SetOptions(const Options &options);
    Options GetOptions() const;

    bool Start();
    void Stop();

    uint16_t Port() const { return m_listener.Port(); }
    // The file's URL, or another path on this server.
    QString Url() const { return Url(m_path); }
    QString Url(const QString &path) const;
    const QByteArray &Content() const { return m_content; }

    // Requests so far, in the order they arrived.
    std::vector<Request> Requests() const;
    int RequestCount() const;
    void ClearRequests();
    // Body bytes written for the file over all requests.
    uint64_t BodyBytesSent() const;
    // Whether any byte of [offset, offset + length) of the file was sent by a
    // logged request.
    bool WasServed(uint64_t offset, uint64_t length) const;

private:
    struct Worker
    {
        std::thread thread;
        std::atomic<bool> done {false};
    };

    void AcceptLoop();
    void Serve(int fd, Worker *worker);
    bool SendAll(int fd, const char *data, size_t size) const;
    bool ReadRequest(int fd, QByteArray &head) const;
    size_t Log(const Request &request);
    void AddSent(size_t index, uint64_t count, bool dropped);
    void ReapWorkers(bool all);

    const QByteArray m_content;
    const QString m_path;
    LoopbackListener m_listener;
    std::thread m_acceptor;

    mutable std::mutex m_mutex; // guards everything below
    Options m_options;
    std::vector<Request> m_requests;
    int m_fileAnswers = 0;
    std::set<int> m_openFds;
    std::vector<std::unique_ptr<Worker>> m_workers;
};

} // namespace quarn::test
