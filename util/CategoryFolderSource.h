#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// One category as the folder helpers see it.
struct CATEGORY_FOLDER_ENTRY
{
    quint32 id = 0;
    QString name;
    QString folder;
    qint32 icon = 0;
    QStringList extensions; // lower case, without the dot, as stored
};

// What the category folder helpers need of the category tree and the
// settings; the download document supplies it over its store and settings, so
// these helpers need nothing of the store or the windows.
class ICategoryFolderSource
{
public:
    virtual ~ICategoryFolderSource() = default;

    // Every category reachable from the root, depth first: a category is
    // followed by all its descendants before its next sibling, each level in
    // the store's order.
    virtual QList<CATEGORY_FOLDER_ENTRY> LoadCategoryTree() const = 0;

    // The download setting "AutoCategorize" and the completion setting
    // "DownloadDir".
    virtual bool GetAutoCategorize() const = 0;
    virtual QString GetDownloadDir() const = 0;

    // Writes a category back: name, folder, icon and the extension text (every
    // extension followed by one blank). False when the category is not stored.
    virtual bool UpdateCategory(quint32 id, const QString &name, const QString &folder, qint32 icon,
                                const QString &extensionText) = 0;
};
