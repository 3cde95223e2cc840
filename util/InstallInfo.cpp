/*
 * Builds the texts that describe this installation, a stored random identifier and a system
 * description, and keeps the registry value that names the program folder. GetInstallID prefers
 * the stored identifier and turns to CreateGuidString, which draws on ReadRandom, when there is
 * none. RecordInstallDir writes under the same key, but first asks HoldsMainProgram whether the
 * folder already named there is still usable. Both open and close the key themselves, so no state
 * is held between calls.
 */
#include "util/InstallInfo.h"

#include "util/RegistryRoutines.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

QString ProcessorKind(const QString &machine)
{
    // Anchored and case-sensitive: "i686" matches, "aarch64" does not and ends as "unknown".
    static const QRegularExpression x86(QStringLiteral("^(x86_64|amd64|x86|i[3-6]86)$"));
    if (x86.match(machine).hasMatch())
        return QStringLiteral("x86");
    if (machine == QLatin1String("ia64"))
        return QStringLiteral("ipf");
    return QStringLiteral("unknown");
}

// Fills the whole buffer or returns false; after false the buffer may be partly written and must
// not be used.
bool ReadRandom(unsigned char *buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::getrandom(buffer + done, size - done, 0);
        if (n < 0) {
            // A signal can interrupt the call before it delivers anything, so that case is
            // retried; other errors go on to the device.
            if (errno == EINTR)
                continue;
            break;
        }
        done += size_t(n);
    }
    if (done == size)
        return true;
    // Kernels without getrandom(2) still have the device.
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Starts over, so the device overwrites anything getrandom had delivered.
    done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file or a real error stops the loop; done then stays below size and the result is
        // false.
        if (n <= 0)
            break;
        done += size_t(n);
    }
    ::close(fd);
    return done == size;
}

bool HoldsMainProgram(const QString &installDir)
{
    // A relative name would depend on the current directory. This also turns down an empty text.
    if (!installDir.startsWith(QLatin1Char('/')))
        return false;
    const QFileInfo program(MainProgramFile(installDir));
    return program.isFile() && program.isExecutable();
}

} // namespace

// For example "6.1.0-18-amd64", an empty service pack, "x86_64" and 8 give "6.1.0--x86-8".
QString FormatOSDescription(const QString &release, const QString &servicePack, const QString &machine,
                            long processorCount)
{
    // "6.1.0-18-amd64" gives 6, 1, 0; "5.10" gives 5, 10, 0.
    int numbers[3] = {0, 0, 0};
    static const QRegularExpression version(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = version.match(release);
    // A group that took no part captures an empty text, which toInt turns into 0; without any
    // match all three numbers stay 0.
    for (int i = 0; i < 3 && match.hasMatch(); ++i)
        numbers[i] = match.captured(i + 1).toInt();
    QString text = QString::asprintf("%d.%d.%d-", numbers[0], numbers[1], numbers[2]) + servicePack
        + QLatin1Char('-') + ProcessorKind(machine) + QLatin1Char('-') + QString::number(processorCount);
    text.replace(QLatin1Char(' '), QLatin1Char('-'));
    return text;
}

QString GetOSDescription()
{
    struct utsname names;
    QString release, machine;
    // When uname fails both texts stay empty, which yields "0.0.0" and "unknown".
    if (::uname(&names) == 0) {
        release = QString::fromUtf8(names.release);
        machine = QString::fromUtf8(names.machine);
    }
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    return FormatOSDescription(release, QString(), machine, processors > 0 ? processors : 1);
}

QString CreateGuidString()
{
    unsigned char bytes[16];
    if (!ReadRandom(bytes, sizeof bytes))
        return QString();
    // Keeps the low four bits and sets the high ones to 4: 0xA7 becomes 0x47.
    bytes[6] = (bytes[6] & 0x0F) | 0x40; // version 4: random
    bytes[8] = (bytes[8] & 0x3F) | 0x80; // the standard variant
    QString text;
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += QLatin1Char('-');
        text += QString::asprintf("%02X", bytes[i]);
    }
    return text;
}

QString GetInstallID()
{
    using namespace platform;
    HKEY key = nullptr;
    // A null key means there is no storage; the identifier is then made anew on each call.
    if (RegCreateKey(HKEY_CURRENT_USER, QStringLiteral("Software\\Quarn Software\\QuarnDM"), &key)
        != ERROR_SUCCESS)
        key = nullptr;
    QString id;
    if (key)
        RegReadString(key, QStringLiteral("g"), id, QString());
    if (id.isEmpty()) {
        id = CreateGuidString();
        if (key && !id.isEmpty())
            RegWriteString(key, QStringLiteral("g"), id);
    }
    if (key)
        RegCloseKey(key);
    return id;
}

QString MainProgramFile(const QString &installDir)
{
    return installDir.endsWith(QLatin1Char('/')) ? installDir + QStringLiteral("Quarn")
                                                 : installDir + QStringLiteral("/Quarn");
}

// False covers a refused path, a registry failure and a value left alone, so it does not by itself
// mean an error.
bool RecordInstallDir(const QString &programFolder)
{
    using namespace platform;
    if (!programFolder.startsWith(QLatin1Char('/')))
        return false;
    // Written as an installer writes it: the folder with its final separator.
    const QString ours =
        programFolder.endsWith(QLatin1Char('/')) ? programFolder : programFolder + QLatin1Char('/');
    HKEY key = nullptr;
    if (RegCreateKey(HKEY_CURRENT_USER, QStringLiteral("Software\\Quarn Software\\QuarnDM"), &key)
        != ERROR_SUCCESS)
        return false;
    QString current;
    QByteArray data;
    quint32 type = 0;
    const bool exists = RegQueryValue(key, QStringLiteral("Install_Dir"), &type, &data) == ERROR_SUCCESS;
    if (exists)
        RegReadString(key, QStringLiteral("Install_Dir"), current, QString());
    // Only a text value naming a folder with an executable main program is kept. That includes a
    // value already equal to ours, which is not written again.
    const bool keep = exists && (type == REG_SZ || type == REG_EXPAND_SZ)
        && current.compare(kInstallDirPlaceholder, Qt::CaseInsensitive) != 0 && HoldsMainProgram(current);
    const bool written = !keep && RegWriteString(key, QStringLiteral("Install_Dir"), ours) == 1;
    RegCloseKey(key);
    return written;
}
