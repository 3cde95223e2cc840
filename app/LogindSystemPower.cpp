/*
 * Asks logind over D-Bus to switch the computer off, in two blocking calls: CanPowerOff first, and
 * PowerOff only if the answer permits it. A failure leaves its text in m_error and writes a trace
 * line whose number tells the step. The calling thread waits for each reply, up to 30 seconds.
 */
#include "app/LogindSystemPower.h"

#include "platform/TraceSink.h"

#include <QDBusMessage>
#include <QDBusReply>

namespace {

const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
constexpr int kCallTimeoutMs = 30000; // polkit may wait for the user's password

} // namespace

CLogindSystemPower::CLogindSystemPower()
    : CLogindSystemPower(QDBusConnection::systemBus(), kLogindService)
{
}

CLogindSystemPower::CLogindSystemPower(const QDBusConnection &bus, const QString &service)
    : m_bus(bus)
    , m_service(service)
{
}

bool CLogindSystemPower::PowerOff()
{
    // Cleared first, so an earlier failure's text does not outlast a later success.
    m_error.clear();
    if (!m_bus.isConnected()) {
        m_error = QStringLiteral("no system bus");
        platform::TraceSink::Write(QStringLiteral("CLogindSystemPower::PowerOff-1\r\n"));
        return false;
    }
    QDBusMessage ask = QDBusMessage::createMethodCall(m_service, kManagerPath, kManagerInterface,
                                                      QStringLiteral("CanPowerOff"));
    const QDBusReply<QString> can = m_bus.call(ask, QDBus::Block, kCallTimeoutMs);
    // The reply is invalid on a D-Bus error and also when it does not hold a string. "challenge"
    // means that power-off is possible after authentication, so it passes; "no" or "na" ends up in
    // the error text.
    if (!can.isValid()
        || (can.value() != QLatin1String("yes") && can.value() != QLatin1String("challenge"))) {
        m_error = can.isValid() ? QStringLiteral("power-off is not allowed (%1)").arg(can.value())
                                : can.error().message();
        platform::TraceSink::Write(QStringLiteral("CLogindSystemPower::PowerOff-2\r\n"));
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(m_service, kManagerPath, kManagerInterface,
                                                       QStringLiteral("PowerOff"));
    call << true; // interactive: polkit may ask
    // This flag belongs to the message and is separate from the method's own argument above; it
    // tells the service that the caller can wait for an authorization dialog.
    call.setInteractiveAuthorizationAllowed(true);
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    // A timeout also arrives as an error message. A normal reply means that logind took the
    // request, not that the computer is already off.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        m_error = reply.errorMessage();
        platform::TraceSink::Write(QStringLiteral("CLogindSystemPower::PowerOff-3\r\n"));
        return false;
    }
    return true;
}
