/*
 * Moves the reading of a URL list off the calling thread. Start packs the path and the target
 * window into a heap block and creates a thread; the thread reads the file, wraps the result in a
 * message and posts it through the window registry. A file that could not be opened is posted as
 * well, with its error in the payload.
 */
#include "core/URLListReader.h"

#include "core/PostedMessage.h"
#include "core/URLListFile.h"
#include "core/WindowRegistry.h"
#include "util/ThreadLib.h"

#include <memory>

namespace {

struct LIST_READ_ARGS
{
    QString path;
    uint32_t nWindowId = 0;
    uint32_t nMessage = 0;
};

quint32 ListFileReaderThreadFunc(void *argument)
{
    std::unique_ptr<LIST_READ_ARGS> args(static_cast<LIST_READ_ARGS *>(argument));
    auto message = std::make_unique<CPostedMessage>(args->nMessage);
    message->SetPayload(std::make_unique<URL_LIST_READ>(ReadURLListFile(args->path)));
    CWindowRegistry::Post(args->nWindowId, std::move(message));
    return 1;
}

} // namespace

bool CURLListReader::Start(const QString &path, uint32_t nWindowId, uint32_t nMessage)
{
    auto args = std::make_unique<LIST_READ_ARGS>();
    args->path = path;
    args->nWindowId = nWindowId;
    args->nMessage = nMessage;
    // Until release below, the unique_ptr still owns the block, so a failed creation frees it.
    const quint32 thread = ThreadLib::CreateThread(&ListFileReaderThreadFunc, args.get());
    if (thread == 0)
        return false;
    args.release(); // the thread owns them now
    ThreadLib::SetThreadName(thread, QStringLiteral("CURLListReader-ReadThread"));
    ThreadLib::ResumeThread(thread);
    return true;
}
