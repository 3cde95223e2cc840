/*
 * Shows notices through the desktop's notification service over D-Bus and turns clicks on them
 * into the click routine. Notify() sends without waiting; the id in the later reply is kept in
 * m_ids, which the two signal handlers use to recognise this object's notices.
 */
#include "dialogs/notifier/DesktopNotices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

CDesktopNotices::CDesktopNotices()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                    SLOT(OnActionInvoked(uint, QString)));
        bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                    SLOT(OnClosed(uint, uint)));
    }
}

bool CDesktopNotices::Notify(const QString &strSummary, const QString &strBody, const QString &strIcon,
                             int nTimeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The body is markup for some services: a file name must read as text.
    call << QStringLiteral("Quarn") << uint(0) << strIcon << strSummary << strBody.toHtmlEscaped()
         << QStringList {QStringLiteral("default"), strSummary} << QVariantMap() << nTimeoutMs;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<uint> reply = *w;
        // An error reply carries no id, so nothing is stored.
        if (reply.isValid())
            m_ids.insert(reply.value());
        w->deleteLater();
    });
    // True means the call was sent, not that the notice appeared.
    return true;
}

void CDesktopNotices::OnActionInvoked(uint nId, const QString &strAction)
{
    // The service's signals also report other programs' notices, so unknown ids are ignored.
    if (m_ids.contains(nId) && strAction == QLatin1String("default") && m_onClick)
        m_onClick();
}

void CDesktopNotices::OnClosed(uint nId, uint)
{
    m_ids.remove(nId);
}
