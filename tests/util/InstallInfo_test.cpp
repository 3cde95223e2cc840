/*
 * Checks the text describing the system, the generation of GUIDs, and two values kept in the
 * registry under one settings key: an install ID and the installation folder. The tests that use
 * stored values construct a TempHome before their first registry call. They prepare the old state
 * with the registry functions, call the function under test, and read the result back with
 * StoredString, so a wrong write cannot be hidden by a matching wrong read.
 */
#include "support/TempHome.h"
#include "util/InstallInfo.h"
#include "util/RegistryRoutines.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

TEST(InstallInfoTest, OSDescriptionTable)
{
    // The release gives three numbers, with 0 for those it lacks, and the rest is dropped: 5.10
    // becomes 5.10.0. Both x86_64 and i686 become x86, and machines not known become unknown. An
    // empty service pack leaves two hyphens in a row, while blanks inside one turn into hyphens.
    const struct
    {
        const char *release, *servicePack, *machine;
        long cpus;
        const char *text;
    } cases[] = {
        {"6.1.0-18-amd64", "", "x86_64", 8, "6.1.0--x86-8"},
        {"5.10", "", "i686", 2, "5.10.0--x86-2"},
        {"6.8.12", "", "ia64", 4, "6.8.12--ipf-4"},
        {"6.6.0", "", "aarch64", 1, "6.6.0--unknown-1"},
        {"", "", "", 1, "0.0.0--unknown-1"},
        {"garbage", "", "x86_64", 1, "0.0.0--x86-1"},
        {"4.19.0", "Service Pack 1", "x86_64", 2, "4.19.0-Service-Pack-1-x86-2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatOSDescription(QString::fromLatin1(c.release), QString::fromLatin1(c.servicePack),
                                      QString::fromLatin1(c.machine), c.cpus),
                  QString::fromLatin1(c.text))
            << c.release;
}

TEST(InstallInfoTest, OSDescriptionOfThisSystem)
{
    const QString text = GetOSDescription();
    EXPECT_FALSE(text.contains(QLatin1Char(' ')));
    // The double hyphen demands an empty service pack on the running system, and the last part
    // refuses a processor count of 0.
    static const QRegularExpression shape(
        QStringLiteral("^\\d+\\.\\d+\\.\\d+--(x86|ipf|unknown)-[1-9]\\d*$"));
    EXPECT_TRUE(shape.match(text).hasMatch()) << text.toStdString();
}

TEST(InstallInfoTest, GuidShape)
{
    // The fixed 4 and the digit from 8 to B are the version and variant marks of a random UUID.
    // Letters must be upper case, and braces would break both the pattern and the length of 36,
    // which is 32 digits and 4 hyphens.
    static const QRegularExpression shape(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
    const QString first = CreateGuidString();
    const QString second = CreateGuidString();
    EXPECT_EQ(first.size(), 36);
    EXPECT_TRUE(shape.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(first, second);
}

const QString kSettingsKey = QStringLiteral("Software\\Quarn Software\\QuarnDM");

// Failures come back as marker texts instead of an empty string, so a comparison fails visibly and
// tells a missing key from a missing value. A value of another type than text counts as missing.
QString StoredString(const QString &name)
{
    using namespace platform;
    HKEY key = nullptr;
    if (RegOpenKey(HKEY_CURRENT_USER, kSettingsKey, &key) != ERROR_SUCCESS)
        return QStringLiteral("<no key>");
    QByteArray data;
    quint32 type = 0;
    const long rc = RegQueryValue(key, name, &type, &data);
    // Closed before the result is looked at, so neither return leaves the key open.
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ)
        return QStringLiteral("<no value>");
    // The data are UTF-16 units of two bytes, hence the halved size. As the length is given, a
    // stored final zero would become part of the text and fail the comparisons.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(data.constData()), data.size() / 2);
}

QString StoredInstallID()
{
    return StoredString(QStringLiteral("g"));
}

TEST(InstallInfoTest, InstallIDIsCreatedOnceAndKept)
{
    quarn::test::TempHome home;
    const QString first = GetInstallID();
    EXPECT_EQ(first.size(), 36);
    EXPECT_FALSE(first.contains(QLatin1Char('{')));
    // Read between the two calls, this shows that the first call itself stored the ID; the second
    // then has to return it unchanged.
    EXPECT_EQ(StoredInstallID(), first);
    EXPECT_EQ(GetInstallID(), first);
}

TEST(InstallInfoTest, InstallIDKeepsAStoredValueAndReplacesAnEmptyOne)
{
    quarn::test::TempHome home;
    using namespace platform;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, kSettingsKey, &key), ERROR_SUCCESS);
    RegWriteString(key, QStringLiteral("g"), QStringLiteral("0A1B2C3D-0000-4000-8000-000000000001"));
    EXPECT_EQ(GetInstallID(), QStringLiteral("0A1B2C3D-0000-4000-8000-000000000001"));

    // An empty text counts as no ID: a new one must be made and must replace it in the registry.
    RegWriteString(key, QStringLiteral("g"), QString());
    const QString fresh = GetInstallID();
    EXPECT_EQ(fresh.size(), 36);
    EXPECT_EQ(StoredInstallID(), fresh);
    RegCloseKey(key);
}

// A folder with a main program file of the given permissions.
QString ProgramFolder(const QString &parent, const QString &name, QFile::Permissions permissions)
{
    const QString folder = parent + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    QFile program(folder + QStringLiteral("/Quarn"));
    // Opening and closing creates an empty file, as only its presence and permissions matter here.
    // The permissions are set last and replace those it was created with.
    program.open(QIODevice::WriteOnly);
    program.close();
    program.setPermissions(permissions);
    return folder;
}

TEST(InstallInfoTest, RecordInstallDirNamesThisFolderUnlessAnotherInstallationHoldsTheValue)
{
    const QFile::Permissions runnable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    enum class Before { Missing, Text, Number };
    // The first seven cases hold nothing that names a runnable installation, so the value is
    // overwritten. The last three stay as they are: two name another folder with a runnable
    // program, with and without the final slash, and one already names this folder.
    const struct
    {
        const char *what;
        Before before;
        QString value; // "%1" stands for the temporary home
        bool written;
    } cases[] = {
        {"missing", Before::Missing, QString(), true},
        {"placeholder", Before::Text, QStringLiteral("123"), true},
        {"empty", Before::Text, QString(), true},
        {"relative", Before::Text, QStringLiteral("other/"), true},
        {"folder without the program", Before::Text, QStringLiteral("%1/empty/"), true},
        {"program file not runnable", Before::Text, QStringLiteral("%1/plain/"), true},
        {"not a text", Before::Number, QString(), true},
        {"another installation", Before::Text, QStringLiteral("%1/other/"), false},
        {"another installation, no final /", Before::Text, QStringLiteral("%1/other"), false},
        {"this installation", Before::Text, QStringLiteral("%1/this/"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        quarn::test::TempHome home;
        const QString ours = ProgramFolder(home.Path(), QStringLiteral("this"), runnable);
        ProgramFolder(home.Path(), QStringLiteral("other"), runnable);
        ProgramFolder(home.Path(), QStringLiteral("plain"), QFile::ReadOwner | QFile::WriteOwner);
        QDir().mkpath(home.Path() + QStringLiteral("/empty"));
        // Filled in only where the marker occurs, because QString::arg warns about a text without
        // one.
        const QString before = c.value.contains(QStringLiteral("%1")) ? c.value.arg(home.Path()) : c.value;
        using namespace platform;
        HKEY key = nullptr;
        // The key is created in the missing case too, so there only the value is absent.
        ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, kSettingsKey, &key), ERROR_SUCCESS);
        if (c.before == Before::Text)
            RegWriteString(key, QStringLiteral("Install_Dir"), before);
        if (c.before == Before::Number)
            RegWriteDword(key, QStringLiteral("Install_Dir"), 7);
        RegCloseKey(key);

        EXPECT_EQ(RecordInstallDir(ours), c.written);
        // A written value gains a final slash that ours does not have; a kept one must be
        // unchanged, even without its slash.
        EXPECT_EQ(StoredString(QStringLiteral("Install_Dir")), c.written ? ours + QLatin1Char('/') : before);
        EXPECT_FALSE(RecordInstallDir(ours)) << "the second start leaves the value alone";
    }
}

TEST(InstallInfoTest, MainProgramFileTakesTheFolderWithOrWithoutItsSeparator)
{
    EXPECT_EQ(MainProgramFile(QStringLiteral("/opt/q/")), QStringLiteral("/opt/q/Quarn"));
    EXPECT_EQ(MainProgramFile(QStringLiteral("/opt/q")), QStringLiteral("/opt/q/Quarn"));
}

} // namespace
