#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>

// Where a window cannot place itself (Wayland), notices go to the desktop's
// notification service instead. The same texts and the same click.
class IDesktopNotices
{
public:
    virtual ~IDesktopNotices() = default;
    // Sends a notice that stays nTimeoutMs; a click on it calls the click
    // routine. False when no service could be asked.
    virtual bool Notify(const QString &strSummary, const QString &strBody, const QString &strIcon,
                        int nTimeoutMs) = 0;
    void SetClickRoutine(std::function<void()> routine) { m_onClick = std::move(routine); }

protected:
    std::function<void()> m_onClick;
};

// org.freedesktop.Notifications on the session bus. Calls are asynchronous:
// the user-interface thread never waits for the service.
class CDesktopNotices : public QObject, public IDesktopNotices
{
    Q_OBJECT
public:
    CDesktopNotices();
    bool Notify(const QString &strSummary, const QString &strBody, const QString &strIcon,
                int nTimeoutMs) override;

private slots:
    void OnActionInvoked(uint nId, const QString &strAction);
    void OnClosed(uint nId, uint nReason);

private:
    QSet<uint> m_ids; // notices of this program still on screen
};
