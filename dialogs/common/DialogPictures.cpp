/*
 * Looks up picture data for dialogs: the raw bytes of a language bitmap, and an icon for a file
 * name. Neither reports why a lookup failed; the bytes come back empty and the icon falls back to
 * a stock one.
 */
#include "dialogs/common/DialogPictures.h"

#include "dialogs/common/LanguageManger.h"
#include "dialogs/common/LanguageSource.h"
#include "util/EnglishText.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QStyle>

QByteArray LanguageBitmapBytes(unsigned int nID, qint64 nMaxBytes)
{
    const CLanguageManger *manager = ApplicationLanguage();
    QString path = manager ? manager->GetBitmapPath(nID) : QString();
    const QString english = CEnglishText::File().GetBitmapFile(nID);
    // The path is also empty when a loaded language file names no bitmap for the id, so the
    // English picture stands in then too.
    if (path.isEmpty() && !english.isEmpty() && !english.startsWith(QLatin1String("theme:")))
        path = QDir(CLanguageManger::TranslationsFolder()).filePath(english);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > nMaxBytes)
        return QByteArray();
    // Passing the limit again bounds the result even if the file grows after the size check.
    return file.read(nMaxBytes);
}

QIcon FileTypeIcon(const QString &path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    return icon;
}
