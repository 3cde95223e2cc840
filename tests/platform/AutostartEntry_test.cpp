/*
 * Writes autostart entries and reads them back the way a desktop would, by parsing the file and
 * splitting its Exec line. The tests compare the resulting arguments, not the quoting, so any
 * correct escaping passes. Each test creates its TempHome before the first call on the entry and
 * keeps it to the end.
 */
#include "platform/AutostartEntry.h"
#include "support/DesktopEntry.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

TEST(AutostartEntry, ProgramPathsReadBackWholeThroughTheDesktopRules)
{
    quarn::test::TempHome home;
    // Spaces, quotes, dollar, backquote, backslash and percent have a meaning in an Exec line, so
    // each must come back as plain text.
    const QStringList programs = {
        QStringLiteral("/opt/Quarn/Quarn"),
        QStringLiteral("/home/a b/Program Files/Quarn"),
        QStringLiteral("/tmp/it's \"q\" $HOME `x` \\ 100% & ; (a)/Quarn"),
        QStringLiteral("/tmp/tab\there/Quarn"),
    };
    for (const QString &program : programs) {
        ASSERT_TRUE(platform::AutostartEntry::Write(program, {QStringLiteral("-minimized")}))
            << program.toStdString();
        const auto entry = quarn::test::ReadDesktopEntry(platform::AutostartEntry::Path());
        EXPECT_EQ(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
        EXPECT_EQ(entry.value(QStringLiteral("Icon")), platform::AutostartEntry::IconName());
        QStringList argv;
        ASSERT_TRUE(quarn::test::SplitDesktopExec(entry.value(QStringLiteral("Exec")), argv))
            << entry.value(QStringLiteral("Exec")).toStdString();
        EXPECT_EQ(argv, (QStringList {program, QStringLiteral("-minimized")})) << program.toStdString();
    }
}

TEST(AutostartEntry, RemoveTakesTheEntryAwayAndIsQuietWithoutOne)
{
    quarn::test::TempHome home;
    // Nothing has been written yet, and removing a missing entry still counts as success.
    EXPECT_TRUE(platform::AutostartEntry::Remove());
    ASSERT_TRUE(platform::AutostartEntry::Write(QStringLiteral("/opt/Quarn/Quarn"), {}));
    EXPECT_TRUE(platform::AutostartEntry::Exists());
    EXPECT_TRUE(platform::AutostartEntry::Remove());
    EXPECT_FALSE(platform::AutostartEntry::Exists());
}

TEST(AutostartEntry, ARelativeProgramIsRefused)
{
    quarn::test::TempHome home;
    EXPECT_FALSE(platform::AutostartEntry::Write(QStringLiteral("Quarn"), {}));
    EXPECT_FALSE(platform::AutostartEntry::Exists());
}
