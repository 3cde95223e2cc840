/*
 * Reads and writes URL lists as UTF-16 little-endian text with CR LF line ends. Reading pulls byte
 * pieces from the file, pairs them into units and feeds these to a collector, which fills the
 * lines and the skip count of the result; its Finish must run after the last unit. Writing goes
 * through a QSaveFile that replaces the target on commit.
 */
#include "core/URLListFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace {

constexpr qint64 kReadPiece = 64 * 1024;

// A surrogate pair must be a high unit followed directly by a low one, and the index steps over
// both. A low unit met on its own, or a high one at the end of the line, fails the line.
bool IsSoundLine(const QString &line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c.unicode() == 0)
            return false;
        if (c.isHighSurrogate()) {
            if (i + 1 >= line.size() || !line[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// Collects lines as the units come in, one bounded line at a time.
class LineCollector
{
public:
    explicit LineCollector(URL_LIST_READ &result)
        : m_result(result)
    {
    }

    // False once the most lines were taken: nothing more is read.
    bool Add(char16_t unit)
    {
        // A CR is held back until the next unit shows whether it ends the line. With CR CR LF the
        // first CR becomes text and the second is held again, so the line is a single CR.
        if (m_pendingCR) {
            m_pendingCR = false;
            if (unit == u'\n') {
                EndLine();
                return m_result.lines.size() < kMaxURLListLines;
            }
            Append(u'\r');
        }
        if (unit == u'\r') {
            m_pendingCR = true;
            return true;
        }
        Append(unit);
        return true;
    }

    // Takes a last line that has no CR LF. After the line cap stopped the reading nothing is
    // pending here, so the cap is not exceeded.
    void Finish()
    {
        if (m_pendingCR)
            Append(u'\r');
        m_pendingCR = false;
        if (!m_line.isEmpty() || m_tooLong)
            EndLine();
    }

private:
    void Append(char16_t unit)
    {
        // Once a line is too long its units are dropped and its memory is given back, but Add
        // still watches for the CR LF that ends it.
        if (m_tooLong)
            return;
        if (m_line.size() >= kMaxURLListLine) {
            m_tooLong = true;
            m_line.clear();
            m_line.squeeze();
            return;
        }
        m_line.append(QChar(unit));
    }

    void EndLine()
    {
        // An empty line is neither kept nor counted as skipped. Skipped lines do not count towards
        // the line cap.
        if (m_tooLong || (!m_line.isEmpty() && !IsSoundLine(m_line)))
            ++m_result.nSkipped;
        else if (!m_line.isEmpty())
            m_result.lines.push_back(m_line);
        m_line.clear();
        m_tooLong = false;
    }

    URL_LIST_READ &m_result;
    QString m_line;
    bool m_pendingCR = false;
    bool m_tooLong = false;
};

} // namespace

URL_LIST_READ ReadURLListFile(const QString &path)
{
    URL_LIST_READ result;
    QFile file(path);
    // Testing for a regular file first means a folder or a pipe is not opened at all.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        result.strError = file.errorString();
        return result;
    }
    result.bOpened = true;
    LineCollector lines(result);
    QByteArray piece;
    int carry = -1; // the low byte of a unit split across two reads
    qint64 consumed = 0;
    bool more = true;
    while (more && consumed < kMaxURLListBytes) {
        piece = file.read(std::min(kReadPiece, kMaxURLListBytes - consumed));
        if (piece.isEmpty())
            break;
        qsizetype i = 0;
        // A read may return an odd number of bytes, so the low byte kept from the last piece is
        // joined with the first byte of this one.
        if (carry >= 0) {
            more = lines.Add(static_cast<char16_t>(carry | (static_cast<uint8_t>(piece[0]) << 8)));
            carry = -1;
            i = 1;
        }
        for (; more && i + 1 < piece.size(); i += 2)
            more = lines.Add(static_cast<char16_t>(static_cast<uint8_t>(piece[i])
                                                   | (static_cast<uint8_t>(piece[i + 1]) << 8)));
        if (more && i < piece.size()) {
            carry = static_cast<uint8_t>(piece[i]);
            ++i;
        }
        // Adds the bytes used, not the bytes read: when the line cap stops the loop inside a
        // piece, the rest of that piece counts as unread.
        consumed += i;
    }
    // A failed read ends the loop like the end of the file, so the error is looked up afterwards.
    // The lines read before it are kept.
    if (file.error() != QFileDevice::NoError)
        result.strError = file.errorString();
    // The maximum guards against a file that shrank while it was being read.
    result.nUnread = std::max<qint64>(0, file.size() - consumed);
    result.bOddLength = result.nUnread == 0 && carry >= 0;
    lines.Finish();
    return result;
}

// The last line gets its ";" too: "a" and "b" give "a;b;", and an empty list gives an empty text.
QString JoinForMultiURL(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char(';');
    return text;
}

bool WriteURLListFile(const QString &path, const QStringList &urls, QString &error)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        error = QStringLiteral("cannot create the folder %1").arg(info.absolutePath());
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    QByteArray bytes;
    for (const QString &url : urls) {
        const QString line = url + QStringLiteral("\r\n");
        // Two bytes for each unit, low byte first: "A" is stored as 41 00.
        bytes.resize(line.size() * 2);
        for (qsizetype i = 0; i < line.size(); ++i) {
            const char16_t unit = line[i].unicode();
            bytes[2 * i] = static_cast<char>(unit & 0xFF);
            bytes[2 * i + 1] = static_cast<char>(unit >> 8);
        }
        if (file.write(bytes) != bytes.size()) {
            error = file.errorString();
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
