#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// The about box's hidden credits, without the window: the key sequence that
// arms them while the box is open, and the frames of the short animation that
// OK then runs (a credits line typed out beside a spinning character) before
// the box closes. Decoration: its texts are the program's own, untranslated.
class CAboutCredits
{
public:
    // One frame every 50 ms, while the animation runs and only then.
    static constexpr int kTickMs = 50;
    // Typed in order, letter case ignored.
    static QString Sequence();

    // One typed character; a wrong one starts the sequence over (or counts as
    // its first character). Returns IsArmed().
    bool Feed(QChar ch);
    bool IsArmed() const { return m_matched == Sequence().size(); }

    // Starts the animation from its first frame.
    void Start();
    // Moves one frame on; false when the animation is over (the box closes).
    bool Tick();
    bool IsRunning() const { return m_running; }

    // What the two controls show now: the credits line as far as typed, and
    // the spinner's character (both empty when not running).
    QString CreditLine() const;
    QString Spinner() const;

    // The lines in the order shown, and the frames the whole animation takes.
    static QStringList Lines();
    static int FrameCount();

private:
    static constexpr int kCharsPerFrame = 3;
    static constexpr int kHoldFrames = 8; // a whole line stays this long
    static int FramesOf(const QString &line);

    int m_matched = 0;
    bool m_running = false;
    int m_frame = 0;
};
