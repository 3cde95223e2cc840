#pragma once

#include "core/SystemPower.h"

#include <QDBusConnection>
#include <QString>

// Powers the computer off through systemd-logind's Manager.PowerOff on the
// system bus. The request is interactive, so polkit may ask the user, and
// logind honours inhibitors: other programs get to save their work, nothing
// is forced.
class CLogindSystemPower : public ISystemPower
{
public:
    CLogindSystemPower();
    // Another bus or service name (for a stand-in logind).
    CLogindSystemPower(const QDBusConnection &bus, const QString &service);

    // Refused when logind is absent or answers that power-off is not possible.
    bool PowerOff() override;
    QString ErrorText() const { return m_error; }

private:
    QDBusConnection m_bus;
    QString m_service;
    QString m_error;
};
