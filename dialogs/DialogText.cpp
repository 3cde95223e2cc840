/*
 * Finds texts and pictures for dialogs by number. The language manager is asked first, and an
 * empty or null result leads to the built-in English file, so a translation may lack entries. File
 * type icons take a separate way, through the MIME database and the desktop's icon theme.
 */
#include "dialogs/DialogText.h"

#include "app/LanguageManger.h"
#include "app/QuarnApp.h"
#include "util/EnglishText.h"

#include <QApplication>
#include <QDir>
#include <QMimeDatabase>
#include <QStyle>
#include <QFile>
#include <QIcon>
#include <QPixmap>

namespace {

// Asked anew on each lookup, so a manager created later is used from then on. The pointer stays
// owned by the application object.
const CLanguageManger *Manager()
{
    return theApp ? theApp->m_pLanguageManager.get() : nullptr;
}

} // namespace

QString DialogText(unsigned int nDialogID, unsigned int nControlID)
{
    if (const CLanguageManger *manager = Manager()) {
        const QString text = manager->GetDialogText(nDialogID, nControlID);
        if (!text.isEmpty())
            return text;
    }
    return CEnglishText::File().GetDialogText(nDialogID, nControlID);
}

QByteArray LanguageBitmapBytes(unsigned int nID, qint64 nMaxBytes)
{
    const CLanguageManger *manager = Manager();
    QString path = manager ? manager->GetBitmapPath(nID) : QString();
    if (path.isEmpty() && !CEnglishText::File().GetBitmapFile(nID).isEmpty())
        path = QDir(CLanguageManger::TranslationsFolder()).filePath(CEnglishText::File().GetBitmapFile(nID));
    QFile file(path);
    // A file over the limit is refused whole, not cut short. The read is bounded as well, in case
    // the file grows after the size test.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > nMaxBytes)
        return QByteArray();
    return file.read(nMaxBytes);
}

namespace {

// An entry starting with "theme:" is not treated as a file name and gives an empty path, as an
// empty entry does. Others are resolved against the translations folder.
QString EnglishPicturePath(const QString &entry)
{
    if (entry.isEmpty() || entry.startsWith(QLatin1String("theme:")))
        return QString();
    return QDir(CLanguageManger::TranslationsFolder()).filePath(entry);
}

} // namespace

QPixmap LanguageBitmap(unsigned int nID)
{
    if (const CLanguageManger *manager = Manager()) {
        const QPixmap pixmap = manager->LoadBitmap(nID);
        if (!pixmap.isNull())
            return pixmap;
    }
    const QString path = EnglishPicturePath(CEnglishText::File().GetBitmapFile(nID));
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

QIcon LanguageIcon(unsigned int nID)
{
    if (const CLanguageManger *manager = Manager()) {
        const QIcon icon = manager->LoadIcon(nID);
        if (!icon.isNull())
            return icon;
    }
    const QString path = EnglishPicturePath(CEnglishText::File().GetIconFile(nID));
    return path.isEmpty() ? QIcon() : QIcon(path);
}

QIcon FileTypeIcon(const QString &path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    // The exact type's icon is tried before the one of its family; for a zip archive that is
    // application-zip, then package-x-generic.
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    return icon;
}
