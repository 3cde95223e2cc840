#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Catches the local files and folders the program hands to the desktop while
// it lives, so a test sees what would open and nothing does.
class COpenedFiles : public QObject
{
    Q_OBJECT
public:
    COpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~COpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    QStringList opened;

public slots:
    void Open(const QUrl &url) { opened << url.toLocalFile(); }
};
