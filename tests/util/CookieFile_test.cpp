/*
 * Checks how a cookie is handed over through a file in the runtime folder. Write creates the file
 * and returns its path; ReadAndDelete gives back the text and removes the file, so a second read
 * fails. The other test offers paths that must be refused and checks that the files are still
 * there. Each test creates its TempHome before it asks for RuntimeDir.
 */
#include "platform/Folders.h"
#include "support/TempHome.h"
#include "util/CookieFile.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool Exists(const QString &path)
{
    struct stat info
    {
    };
    // lstat looks at the path itself, so a symbolic link counts as present even when its target is
    // gone.
    return lstat(path.toUtf8().constData(), &info) == 0;
}
} // namespace

TEST(CookieFile, AWrittenCookieIsReadOnceAndDeleted)
{
    quarn::test::TempHome home;
    const QString runtime = platform::Folders::RuntimeDir();
    const QString path = CCookieFile::Write(runtime, QString::fromUtf8("sid=ä1; b=2"));
    ASSERT_FALSE(path.isEmpty());
    struct stat info
    {
    };
    ASSERT_EQ(stat(path.toUtf8().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The text has 11 characters of two bytes each, so 22 bytes; UTF-8 would give 12, as only the
    // "ä" takes two.
    EXPECT_EQ(info.st_size, 11 * 2) << "UTF-16LE without a byte-order mark";

    QString cookie, why;
    ASSERT_TRUE(CCookieFile::ReadAndDelete(path, runtime, &cookie, &why)) << why.toStdString();
    EXPECT_EQ(cookie, QString::fromUtf8("sid=ä1; b=2"));
    EXPECT_FALSE(Exists(path));
    EXPECT_FALSE(CCookieFile::ReadAndDelete(path, runtime, &cookie, &why))
        << "a missing file deletes nothing";
}

TEST(CookieFile, OtherFilesAreLeftUntouched)
{
    quarn::test::TempHome home;
    const QString runtime = platform::Folders::RuntimeDir();
    auto make = [](const QString &path, int mode) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // These two bytes are the letter "a" in UTF-16LE, so the content gives no reason for a
        // refusal.
        file.write(QByteArray("a\0", 2));
        file.close();
        // Setting the mode afterwards makes it exact, whatever the umask did when the file was
        // created.
        chmod(path.toUtf8().constData(), mode_t(mode));
        return path;
    };
    const QString outside = make(home.Path() + "/secret", 0600);
    const QString open = make(runtime + "/open", 0644);
    const QString link = runtime + "/link";
    ASSERT_EQ(symlink(outside.toUtf8().constData(), link.toUtf8().constData()), 0);
    mkdir((runtime + "/sub").toUtf8().constData(), 0700);
    const QString nested = make(runtime + "/sub/c", 0600);

    // The rows differ in one reason each: outside the folder, readable by others, a link, a
    // subfolder, a path with "..", the folder itself and its parent.
    const QString refused[] = {outside,       open,           link, nested, runtime + "/sub/../open",
                               runtime + "/", runtime + "/.."};
    for (const QString &path : refused) {
        QString cookie, why;
        EXPECT_FALSE(CCookieFile::ReadAndDelete(path, runtime, &cookie, &why)) << path.toStdString();
        EXPECT_TRUE(cookie.isEmpty());
        EXPECT_FALSE(why.isEmpty());
    }
    for (const QString &path : {outside, open, link, nested})
        EXPECT_TRUE(Exists(path)) << path.toStdString() << " is left alone";
}
