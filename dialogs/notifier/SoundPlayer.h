#pragma once

#include <QString>

// Event sounds. Play returns at once; a new sound cuts off one still playing;
// a file that is missing or cannot be played plays nothing and reports nothing.
// Safe to call from any thread.
class ISoundPlayer
{
public:
    virtual ~ISoundPlayer() = default;
    virtual void Play(const QString &path) = 0;
};
