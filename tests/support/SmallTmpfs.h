#pragma once

// A small file system of the test's own, to run out of space for real: a
// tmpfs mounted on a folder (the tests run as root where they can; elsewhere
// Mounted() is false and the test skips with a message). Fill() takes what
// room is left, Free() gives it back.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <sys/mount.h>

namespace quarn::test {

class SmallTmpfs
{
public:
    SmallTmpfs(const QString &folder, int kilobytes)
        : m_folder(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
        m_mounted =
            ::mount("tmpfs", folder.toUtf8().constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData())
            == 0;
    }
    ~SmallTmpfs()
    {
        if (m_mounted)
            ::umount2(m_folder.toUtf8().constData(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool Mounted() const { return m_mounted; }
    QString Path() const { return m_folder; }

    // Writes a filler file until the file system is full.
    void Fill()
    {
        QFile filler(FillerPath());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        const QByteArray chunk(4096, 'f');
        while (filler.write(chunk) == chunk.size() && filler.flush()) { }
        filler.close();
    }
    void Free() { QFile::remove(FillerPath()); }

private:
    QString FillerPath() const { return m_folder + QStringLiteral("/.filler"); }

    QString m_folder;
    bool m_mounted = false;
};

} // namespace quarn::test
