/*
 * Runs an update check on its own thread and posts the outcome to a window. Start gathers the
 * inputs on the caller's thread, hands them to the new thread, and installs a stop routine before
 * letting it run. The thread posts one message whether the check succeeds or fails.
 */
#include "core/UpdateCheckWorker.h"

#include "core/PostedMessage.h"
#include "core/WindowRegistry.h"
#include "platform/TraceSink.h"
#include "util/InstallInfo.h"
#include "util/ThreadLib.h"

namespace {

// What the worker needs; it owns this.
struct UPDATE_THREAD_ARGS
{
    // Shared with the caller, so the check stays alive while the thread uses it even if the caller
    // lets go of its copy.
    std::shared_ptr<CUpdateCheck> check;
    UPDATE_CHECK_SETTINGS settings;
    QString strInstallID;
    QString strOS;
    quint32 nDownloads = 0;
    uint32_t nWindowId = 0;
    uint32_t nMessage = 0;
};

quint32 VersionCheckerThreadFunc(void *argument)
{
    std::unique_ptr<UPDATE_THREAD_ARGS> args(static_cast<UPDATE_THREAD_ARGS *>(argument));
    auto reply = std::make_unique<UPDATE_REPLY>();
    const bool ok =
        args->check->Check(args->settings, args->strInstallID, args->strOS, args->nDownloads, *reply);
    auto message = std::make_unique<CPostedMessage>(args->nMessage);
    // The receiver tells failure from success by the missing payload, so a reply left behind by a
    // failed check is freed here and not sent.
    if (ok)
        message->SetPayload(std::move(reply));
    else
        platform::TraceSink::Write(QStringLiteral("CUpdateCheckWorker::VersionCheckerThreadFunc-1\r\n"));
    CWindowRegistry::Post(args->nWindowId, std::move(message));
    return ok ? 1 : quint32(-1);
}

} // namespace

bool CUpdateCheckWorker::Start(const std::shared_ptr<CUpdateCheck> &check,
                               const UPDATE_CHECK_SETTINGS &settings, quint32 nDownloads, uint32_t nWindowId,
                               uint32_t nMessage, const QString &strThreadName)
{
    auto args = std::make_unique<UPDATE_THREAD_ARGS>();
    args->check = check;
    args->settings = settings;
    args->strInstallID = GetInstallID();
    args->strOS = GetOSDescription();
    args->nDownloads = nDownloads;
    args->nWindowId = nWindowId;
    args->nMessage = nMessage;
    const quint32 thread = ThreadLib::CreateThread(&VersionCheckerThreadFunc, args.get());
    if (thread == 0)
        return false;
    args.release(); // the thread owns them now
    ThreadLib::SetThreadName(thread, strThreadName);
    // The stop routine holds the check weakly, so it does not prolong its life; once the check is
    // gone, a stop does nothing.
    std::weak_ptr<CUpdateCheck> weak = check;
    ThreadLib::SetStopRoutine(thread, [weak] {
        if (auto running = weak.lock())
            running->Cancel();
    });
    // Resumed last, after the arguments have changed owner and the stop routine is in place.
    ThreadLib::ResumeThread(thread);
    return true;
}
