#pragma once

#include <QString>
#include <QStringList>

namespace quarn::test {

// A stand-in for the main program's file in a program folder of its own: a
// script named "Quarn" that notes each start (its arguments, one line per
// start) and ends, or, when lingering, ends only once the test releases it.
class FakeMainProgram
{
public:
    explicit FakeMainProgram(const QString &folder);

    // The program folder, with its final '/', as "Install_Dir" holds it.
    QString InstallDir() const { return m_folder + QLatin1Char('/'); }
    QString Path() const { return m_folder + QStringLiteral("/Quarn"); }

    void SetLingering(bool lingering);
    void Release();
    // The argument lines of every start so far (arguments joined by '\n', one
    // start per entry).
    QStringList Starts() const;
    // Waits (bounded) until at least `count` starts were noted.
    bool WaitForStarts(int count, int timeoutMs = 10000) const;

private:
    QString m_folder;
};

} // namespace quarn::test
