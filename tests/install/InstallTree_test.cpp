// What `cmake --install` of this build leaves under a packaging DESTDIR: one
// program folder with everything the programs look for beside them, the
// browsers' host manifests naming the installed host, and a desktop entry and
// icon a desktop's application menu takes.
#include "platform/AutostartEntry.h"
#include "support/DesktopEntry.h"
#include "support/ProgramRun.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSize>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using quarn::test::PROGRAM_RUN;
using quarn::test::RunProgram;

// A blank in the prefix shows that every file names the installed path whole.
const QString kPrefix = QStringLiteral("/opt/Quarn Test");

// Qt keeps references to argc and argv for the life of the application object, hence the statics.
// Only one such object may exist in a process, so an existing one is left in place.
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "test_install";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // lives as long as the test program
}

// Width and height from a PNG file's header chunk; 0 x 0 when it is no PNG.
QSize PngSize(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The first 24 bytes are enough: 8 of signature, 4 of chunk length, the name IHDR at offset
    // 12, then the width at 16 and the height at 20, each as four bytes with the highest first. A
    // shorter file is refused before these offsets are read.
    const QByteArray head = file.read(24);
    // The size returned here is Qt's invalid one, which equals none of the sizes the icon test
    // asks for, so a missing or foreign file fails that comparison.
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return {};
    return QSize(int(qFromBigEndian<quint32>(head.constData() + 16)),
                 int(qFromBigEndian<quint32>(head.constData() + 20)));
}

// Every file under `root` by its path below it, with its size.
std::map<std::string, qint64> FilesUnder(const QString &root)
{
    // A map sorts by path, so two trees compare equal whatever order the file system lists them
    // in. Folders are not recorded, and only sizes are, so a changed file of the same length goes
    // unnoticed here.
    std::map<std::string, qint64> files;
    QDirIterator walk(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        files[walk.filePath().mid(root.size()).toStdString()] = walk.fileInfo().size();
    }
    return files;
}

QByteArray Contents(const QString &path)
{
    // A file that cannot be opened looks the same as an empty one, so a caller that compares two
    // files has to check for empty text first.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The install runs once for the whole suite and the tests share its tree, so none of them may
// change it. Each test checks the exit code itself, because a failed install does not stop the
// others from running.
class InstallTree : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        EnsureApplication();
        s_destDir = new QTemporaryDir();
        // DESTDIR is put in front of the prefix by CMake, so the files land below the temporary
        // folder while the prefix they were configured with stays /opt/Quarn Test.
        s_install = RunProgram(QStringLiteral(QUARN_CMAKE_COMMAND), InstallArguments(), {},
                               {{QStringLiteral("DESTDIR"), s_destDir->path()}}, 300000);
    }
    // Shared with the test of simultaneous installs, so that those differ from this one in DESTDIR
    // alone and their trees can be compared.
    static QStringList InstallArguments()
    {
        return {QStringLiteral("--install"), QStringLiteral(QUARN_BINARY_DIR), QStringLiteral("--prefix"),
                kPrefix};
    }
    static void TearDownTestSuite()
    {
        // Deleting the object removes the staged tree from the disk.
        delete s_destDir;
        s_destDir = nullptr;
    }

    // A path of the installation as it lies under DESTDIR.
    static QString Staged(const QString &installedPath) { return s_destDir->path() + installedPath; }
    // The folder as an installed program sees it, without DESTDIR. Texts inside the installed
    // files are compared with this form, while files on disk are opened through Staged.
    static QString ProgramDir() { return kPrefix + QStringLiteral("/" QUARN_INSTALL_PROGRAM_DIR); }

    static QTemporaryDir *s_destDir;
    static PROGRAM_RUN s_install;
};

QTemporaryDir *InstallTree::s_destDir = nullptr;
PROGRAM_RUN InstallTree::s_install;

TEST_F(InstallTree, EverythingLandsUnderThePrefixInOneProgramFolder)
{
    // Checked before the exit code, which means nothing for a process that did not finish.
    ASSERT_TRUE(s_install.finished);
    ASSERT_EQ(s_install.exitCode, 0) << s_install.errors.toStdString();
    QDirIterator walk(s_destDir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int files = 0;
    while (walk.hasNext()) {
        const QString path = walk.next().mid(s_destDir->path().size());
        // The slash behind the prefix matters: without it, a neighbour such as /opt/Quarn Test2
        // would pass as well.
        EXPECT_TRUE(path.startsWith(kPrefix + QLatin1Char('/'))) << path.toStdString();
        ++files;
    }
    // The loop above is also satisfied by an empty tree, so a minimum number of files is required.
    EXPECT_GT(files, 30);

    const QString folder = Staged(ProgramDir());
    for (const char *program : {"Quarn", "QuarnNative", "QNLauncher"})
        EXPECT_TRUE(QFileInfo(folder + QLatin1Char('/') + QLatin1String(program)).isExecutable()) << program;
    const QStringList data = {
        QStringLiteral("libparse.so"),
        QStringLiteral("Translations/English.lang"),
        QStringLiteral("Translations/German.lang"),
        QStringLiteral("Translations/French.lang"),
        QStringLiteral("Translations/pictures/quarn.svg"),
        QStringLiteral("Styles/Black/Colors.txt"),
        QStringLiteral("Styles/Blue/Colors.txt"),
        QStringLiteral("Styles/LightBlue/Colors.txt"),
        QStringLiteral("Sounds/DownloadAdded.wav"),
        QStringLiteral("Sounds/DownloadStarted.wav"),
        QStringLiteral("Sounds/DownloadFailed.wav"),
        QStringLiteral("Sounds/DownloadComplete.wav"),
    };
    for (const QString &file : data) {
        const QFileInfo installed(folder + QLatin1Char('/') + file);
        EXPECT_TRUE(installed.isFile() && installed.size() > 0) << file.toStdString();
        const QFileInfo built(QStringLiteral(QUARN_PROGRAM_DIR "/") + file);
        // A size equal to that in the build's program folder catches a truncated or outdated copy.
        // If the built file were missing, its size would be 0 and differ from the installed one.
        EXPECT_EQ(installed.size(), built.size()) << file.toStdString();
    }
}

TEST_F(InstallTree, TheManifestsNameTheInstalledHost)
{
    ASSERT_EQ(s_install.exitCode, 0) << s_install.errors.toStdString();
    const QString manifest = QStringLiteral(QUARN_NATIVE_HOST_NAME ".json");
    // Firefox names the callers it admits by extension id and the Chromium family by origin, so
    // the key to look for depends on the folder.
    const struct
    {
        const char *folder, *allowed;
    } families[] = {
        {"/lib/mozilla/native-messaging-hosts/", "allowed_extensions"},
        {"/etc/chromium/native-messaging-hosts/", "allowed_origins"},
        {"/etc/opt/chrome/native-messaging-hosts/", "allowed_origins"},
    };
    for (const auto &family : families) {
        SCOPED_TRACE(family.folder);
        QFile file(Staged(kPrefix + QLatin1String(family.folder) + manifest));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Text that is not valid JSON gives an empty object, and the comparisons below then fail
        // one by one.
        const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
        // The path must not contain DESTDIR: the staging folder is gone once the package is
        // installed, and the browser would find no host there.
        EXPECT_EQ(json.value(QStringLiteral("path")).toString(),
                  ProgramDir() + QStringLiteral("/QuarnNative"));
        // The browsers look a host up by the file name of its manifest, so the name inside has to
        // be the same without the extension.
        EXPECT_EQ(json.value(QStringLiteral("name")).toString() + QStringLiteral(".json"), manifest);
        EXPECT_EQ(json.value(QStringLiteral("type")).toString(), QStringLiteral("stdio"));
        EXPECT_TRUE(json.value(QLatin1String(family.allowed)).isArray());
    }
}

TEST_F(InstallTree, TheDesktopEntryIsValidAndAgreesWithTheAutostartEntry)
{
    ASSERT_EQ(s_install.exitCode, 0) << s_install.errors.toStdString();
    const QString path = Staged(kPrefix + QStringLiteral("/share/applications/" QUARN_DESKTOP_FILE));
    const PROGRAM_RUN check = RunProgram(QStringLiteral("desktop-file-validate"), {path}, {});
    ASSERT_TRUE(check.finished) << "desktop-file-validate is installed by dev.sh";
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString() << check.errors.toStdString();
    // Looks at the printed text in addition to the exit code, so an error that is only reported
    // there fails the test too.
    EXPECT_FALSE(check.output.contains("error")) << check.output.toStdString();

    const auto entry = quarn::test::ReadDesktopEntry(path);
    EXPECT_EQ(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(entry.value(QStringLiteral("Name")), QStringLiteral("Quarn"));
    QStringList argv;
    ASSERT_TRUE(quarn::test::SplitDesktopExec(entry.value(QStringLiteral("Exec")), argv));
    // The blank in the prefix makes this a test of quoting: unquoted, /opt/Quarn Test/... would
    // split into two arguments and the list would not have exactly one.
    EXPECT_EQ(argv, QStringList {ProgramDir() + QStringLiteral("/Quarn")});
    // The command names the installed path, so it is put back under DESTDIR to find the file that
    // was really staged.
    EXPECT_TRUE(QFileInfo(Staged(argv.value(0))).isExecutable());

    // The entry the options dialog writes for the installed program starts the
    // same file with the same picture.
    quarn::test::TempHome home;
    ASSERT_TRUE(platform::AutostartEntry::Write(ProgramDir() + QStringLiteral("/Quarn"),
                                                {QStringLiteral("-minimized")}));
    const auto autostart = quarn::test::ReadDesktopEntry(platform::AutostartEntry::Path());
    QStringList autostartArgv;
    ASSERT_TRUE(quarn::test::SplitDesktopExec(autostart.value(QStringLiteral("Exec")), autostartArgv));
    // Only the program is compared, since the autostart entry also carries an argument that the
    // menu entry lacks.
    EXPECT_EQ(autostartArgv.value(0), argv.value(0));
    EXPECT_EQ(autostart.value(QStringLiteral("Icon")), entry.value(QStringLiteral("Icon")));
    EXPECT_EQ(autostart.value(QStringLiteral("Name")), entry.value(QStringLiteral("Name")));
}

// A packager's parallel builds install one build into several DESTDIRs at
// once: each install stages what it fills in at install time on its own.
TEST_F(InstallTree, InstallsOfOneBuildAtOnceEachLeaveTheWholeTree)
{
    ASSERT_EQ(s_install.exitCode, 0) << s_install.errors.toStdString();
    const int kInstalls = 4;
    // Declared before the processes and so destroyed after them: if the test leaves early,
    // QProcess first kills what still runs, and only then are the folders removed.
    std::vector<std::unique_ptr<QTemporaryDir>> destDirs;
    std::vector<std::unique_ptr<QProcess>> installs;
    for (int i = 0; i < kInstalls; ++i) {
        destDirs.push_back(std::make_unique<QTemporaryDir>());
        auto install = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DESTDIR"), destDirs.back()->path());
        install->setProcessEnvironment(environment);
        // Normal output is discarded and the error output kept, as it is the text shown when an
        // install fails.
        install->setStandardOutputFile(QProcess::nullDevice());
        // All are started in this loop and awaited in the next. Waiting here would run them one
        // after another, and they would never meet.
        install->start(QStringLiteral(QUARN_CMAKE_COMMAND), InstallArguments());
        installs.push_back(std::move(install));
    }
    for (auto &install : installs) {
        ASSERT_TRUE(install->waitForFinished(300000));
        // An exit code counts only after a normal exit; a crashed process has to be told apart
        // first.
        EXPECT_EQ(install->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(install->exitCode(), 0) << install->readAllStandardError().toStdString();
    }

    // Each tree is the one the suite's own install left, and the files filled
    // in at install time name the same installed programs.
    const auto expected = FilesUnder(s_destDir->path());
    // These files receive their text during the install, which is where simultaneous runs could
    // mix. Their contents are therefore compared in full, while the rest of the tree is compared
    // by path and size.
    const QStringList configured = {
        kPrefix + QStringLiteral("/share/applications/" QUARN_DESKTOP_FILE),
        kPrefix + QStringLiteral("/lib/mozilla/native-messaging-hosts/" QUARN_NATIVE_HOST_NAME ".json"),
        kPrefix + QStringLiteral("/etc/chromium/native-messaging-hosts/" QUARN_NATIVE_HOST_NAME ".json"),
        kPrefix + QStringLiteral("/etc/opt/chrome/native-messaging-hosts/" QUARN_NATIVE_HOST_NAME ".json"),
    };
    for (const auto &destDir : destDirs) {
        SCOPED_TRACE(destDir->path().toStdString());
        EXPECT_EQ(FilesUnder(destDir->path()), expected);
        for (const QString &file : configured) {
            const QByteArray text = Contents(destDir->path() + file);
            // Without this, a file missing from both trees would compare as equal, since Contents
            // gives empty text for each.
            EXPECT_FALSE(text.isEmpty()) << file.toStdString();
            // The same bytes are expected although each tree has its own DESTDIR, so the staging
            // path may not appear in any of them.
            EXPECT_EQ(text, Contents(Staged(file))) << file.toStdString();
        }
    }
}

TEST_F(InstallTree, TheIconIsInTheHicolorThemeAtTheUsualSizes)
{
    ASSERT_EQ(s_install.exitCode, 0) << s_install.errors.toStdString();
    const QString theme = Staged(kPrefix + QStringLiteral("/share/icons/hicolor/"));
    // Taken from the code that writes the autostart entry, so the files are looked for under the
    // name that entries really refer to.
    const QString icon = platform::AutostartEntry::IconName();
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // The first number fills both places: 48 gives 48x48/apps/ followed by the icon name. The
        // image's own header must then state the size its folder promises.
        const QString png = theme + QStringLiteral("%1x%1/apps/%2.png").arg(size).arg(icon);
        EXPECT_EQ(PngSize(png), QSize(size, size)) << png.toStdString();
    }
    QFile svg(theme + QStringLiteral("scalable/apps/%1.svg").arg(icon));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    // Only the presence of an svg element is checked, enough to tell the picture from an empty or
    // wrong file.
    EXPECT_TRUE(svg.readAll().contains("<svg"));
}

} // namespace
