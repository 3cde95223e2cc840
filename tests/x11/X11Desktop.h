#pragma once

#include "support/ServerProcess.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>

namespace quarn::test {

// A private X server (Xvfb) with a window manager (openbox) on a free display,
// for tests of what only a real desktop does: maximised and restored states,
// clicks the server delivers. Start() fails with the reason where Xvfb or
// openbox is missing or will not start; tests then skip with that reason.
class X11Desktop
{
public:
    X11Desktop() = default;
    ~X11Desktop();
    X11Desktop(const X11Desktop &) = delete;
    X11Desktop &operator=(const X11Desktop &) = delete;

    // Starts both and waits until the window manager has taken the screen.
    bool Start(QString &error);
    void Stop();
    // ":<n>", empty before Start.
    QString Display() const { return m_display; }

    // A program of the X utilities run on this display: its standard output,
    // empty when it failed (the reason in error when given).
    QString Run(const QString &program, const QStringList &arguments, QString *error = nullptr) const;
    // The atoms of a window's _NET_WM_STATE, by name (empty when unset).
    QStringList WindowState(uint64_t window) const;
    // Asks the window manager to add or remove both maximised states of a
    // window, as a pager or a key binding of the desktop does.
    bool RequestMaximized(uint64_t window, bool bMaximized) const;

private:
    bool WindowManagerReady() const;

    QTemporaryDir m_logs;
    ServerProcess m_server;
    ServerProcess m_windowManager;
    QString m_display;
};

} // namespace quarn::test
