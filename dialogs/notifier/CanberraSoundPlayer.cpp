#include "dialogs/notifier/CanberraSoundPlayer.h"

#include <QFileInfo>
#include <canberra.h>

namespace {

constexpr uint32_t kSoundId = 1; // one id: a new sound cancels the last

} // namespace

CCanberraSoundPlayer::CCanberraSoundPlayer()
{
    if (ca_context_create(&m_context) != CA_SUCCESS)
        m_context = nullptr;
    else
        ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "Quarn", nullptr);
}

CCanberraSoundPlayer::~CCanberraSoundPlayer()
{
    if (m_context)
        ca_context_destroy(m_context);
}

void CCanberraSoundPlayer::Play(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isReadable())
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_context)
        return;
    ca_context_cancel(m_context, kSoundId);
    // Failures (no sound server, a file it cannot read) are silent by design.
    ca_context_play(m_context, kSoundId, CA_PROP_MEDIA_FILENAME, info.absoluteFilePath().toUtf8().constData(),
                    CA_PROP_EVENT_DESCRIPTION, "Download event", nullptr);
}
