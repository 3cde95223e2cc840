#pragma once

#include "dialogs/notifier/SoundPlayer.h"

#include <mutex>

struct ca_context;

// Plays sound files through the desktop's sound server with libcanberra,
// which plays asynchronously on its own thread.
class CCanberraSoundPlayer : public ISoundPlayer
{
public:
    CCanberraSoundPlayer();
    ~CCanberraSoundPlayer() override;
    CCanberraSoundPlayer(const CCanberraSoundPlayer &) = delete;
    CCanberraSoundPlayer &operator=(const CCanberraSoundPlayer &) = delete;

    void Play(const QString &path) override;

private:
    std::mutex m_lock;
    ca_context *m_context = nullptr; // null when no sound system could be reached
};
