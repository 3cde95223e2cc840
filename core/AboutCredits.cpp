/*
 * Matches typed characters against a fixed word, then runs a frame counter from which both shown
 * texts are computed. Feed keeps its progress in m_matched; Start resets m_frame, Tick advances
 * it, and CreditLine and Spinner only read it, so calling them again between ticks changes
 * nothing.
 */
#include "core/AboutCredits.h"

namespace {

const char16_t kSpinner[] = u"|/-\\";

} // namespace

QString CAboutCredits::Sequence()
{
    return QStringLiteral("quarn");
}

QStringList CAboutCredits::Lines()
{
    return {QStringLiteral("Quarn Download Manager"), QStringLiteral("Engine: the transfer crew"),
            QStringLiteral("Windows: the desktop crew"), QStringLiteral("Thank you for downloading with us")};
}

int CAboutCredits::FramesOf(const QString &line)
{
    // Typing rounds up to whole frames before the hold is added: 22 characters take (22 + 2) / 3 =
    // 8 frames plus 8, so 16.
    return (int(line.size()) + kCharsPerFrame - 1) / kCharsPerFrame + kHoldFrames;
}

int CAboutCredits::FrameCount()
{
    int frames = 0;
    for (const QString &line : Lines())
        frames += FramesOf(line);
    return frames;
}

bool CAboutCredits::Feed(QChar ch)
{
    // Must come first: once armed, m_matched equals the word's length and at() below would index
    // past its end.
    if (IsArmed())
        return true;
    const QString sequence = Sequence();
    const QChar typed = ch.toLower();
    if (typed == sequence.at(m_matched))
        ++m_matched;
    else
        m_matched = typed == sequence.at(0) ? 1 : 0;
    return IsArmed();
}

void CAboutCredits::Start()
{
    m_running = true;
    m_frame = 0;
}

bool CAboutCredits::Tick()
{
    if (!m_running)
        return false;
    if (++m_frame >= FrameCount())
        m_running = false;
    return m_running;
}

QString CAboutCredits::CreditLine() const
{
    if (!m_running)
        return QString();
    int frame = m_frame;
    // Walks the lines, taking off each one's frames: with a first line of 16 frames, frame 16
    // becomes frame 0 of the second, which shows 3 characters.
    for (const QString &line : Lines()) {
        const int frames = FramesOf(line);
        if (frame < frames)
            return line.left((frame + 1) * kCharsPerFrame);
        frame -= frames;
    }
    return QString();
}

QString CAboutCredits::Spinner() const
{
    if (!m_running)
        return QString();
    return QString(QChar(kSpinner[m_frame % 4]));
}
