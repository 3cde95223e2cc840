#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Catches the web addresses the program hands to the desktop while it lives,
// so a test sees them and no browser starts.
class COpenedAddresses : public QObject
{
    Q_OBJECT
public:
    COpenedAddresses()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open");
    }
    ~COpenedAddresses() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    QStringList opened;

public slots:
    void Open(const QUrl &url) { opened << url.toString(); }
};
