#pragma once

#include "launcher/LauncherDialogs.h"
#include "launcher/MainWindowLink.h"
#include "platform/Registry.h"
#include "platform/WindowChannel.h"
#include "util/CopyDataCommand.h"
#include "util/RegistryRoutines.h"

#include <QString>
#include <map>
#include <vector>

namespace launcher_test {

inline const QString kProductKey = QStringLiteral("Software\\Quarn Software\\QuarnDM");

// Answers every confirmation with a set answer and keeps what it was asked.
class FakeDialogs : public ILauncherDialogs
{
public:
    CONFIRM_ANSWER AskConfirm(const CONFIRM_REQUEST &request) override
    {
        asked.push_back(request);
        return answer;
    }
    void ShowInformation() override { ++informationShown; }

    CONFIRM_ANSWER answer;
    std::vector<CONFIRM_REQUEST> asked;
    int informationShown = 0;
};

// A main window that runs or not, and keeps what was sent to it as
// "front" or "<command>/<kind>/<text>".
class FakeLink : public IMainWindowLink
{
public:
    bool FindMainWindow() override { return running; }
    // A started program opens its window unless the test says it never does.
    bool WaitForMainWindow(int) override { return running = comesUp; }
    bool Send(const std::vector<WINDOW_MESSAGE> &messages) override
    {
        for (const WINDOW_MESSAGE &message : messages) {
            if (message.message == platform::UM_BRING_TO_FRONT) {
                sent.push_back(QStringLiteral("front"));
                continue;
            }
            const COPYDATA_COMMAND record = COPYDATA_COMMAND::Decode(message.record);
            sent.push_back(QStringLiteral("%1/%2/%3")
                               .arg(record.dwCommand)
                               .arg(record.dwKind)
                               .arg(QString::fromUtf8(record.Text1())));
        }
        return true;
    }

    bool running = false;
    bool comesUp = true;
    std::vector<QString> sent;
};

// Registry values as text: "dword:<n>" or "sz:<text>"; a value that is not
// there is missing from the map.
using Values = std::map<QString, QString>;

inline void PutValues(const Values &values)
{
    platform::HKEY key = nullptr;
    platform::RegCreateKey(platform::HKEY_CURRENT_USER, kProductKey, &key);
    for (const auto &[name, value] : values) {
        if (value.startsWith(QStringLiteral("dword:")))
            RegWriteDword(key, name, value.mid(6).toUInt());
        else
            RegWriteString(key, name, value.mid(3));
    }
    platform::RegCloseKey(key);
}

inline Values ReadValues()
{
    Values values;
    platform::HKEY key = nullptr;
    if (platform::RegOpenKey(platform::HKEY_CURRENT_USER, kProductKey, &key) != platform::ERROR_SUCCESS)
        return values;
    QString name;
    quint32 type = 0;
    QByteArray data;
    for (quint32 i = 0; platform::RegEnumValue(key, i, &name, &type, &data) == platform::ERROR_SUCCESS; ++i) {
        if (type == platform::REG_DWORD && data.size() == 4) {
            quint32 value = 0;
            memcpy(&value, data.constData(), 4);
            values[name] = QStringLiteral("dword:%1").arg(value);
        } else {
            values[name] = QStringLiteral("sz:")
                + QString::fromUtf16(reinterpret_cast<const char16_t *>(data.constData()), data.size() / 2);
        }
    }
    platform::RegCloseKey(key);
    return values;
}

} // namespace launcher_test
