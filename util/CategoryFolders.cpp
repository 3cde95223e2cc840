/*
 * Picks a download's category by file extension and rewrites category folders when their base
 * folder moves. Both functions read a fresh category list from the source and compare paths as
 * case-sensitive text.
 */
#include "util/CategoryFolders.h"

namespace {

const QChar kSep = QLatin1Char('/');

// "/d/Down/" and "/d/Down" name the same folder; the root stays "/".
QString WithoutTrailingSeparators(const QString &folder)
{
    QString text = folder;
    while (text.size() > 1 && text.endsWith(kSep))
        text.chop(1);
    return text;
}

} // namespace

void GetCategoryFolderForFile(const ICategoryFolderSource &source, const QString &fileName, QString &folder,
                              quint32 &categoryId)
{
    categoryId = 0;
    // Without a separator lastIndexOf gives -1 and the whole name is kept. Cutting the folder
    // first keeps the dot in "/a.b/file" from starting an extension.
    const QString leaf = fileName.mid(fileName.lastIndexOf(kSep) + 1);
    const qsizetype dot = leaf.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && source.GetAutoCategorize()) {
        // Only the last part counts: "a.tar.gz" looks up "gz".
        const QString ext = leaf.mid(dot + 1).toLower();
        const QList<CATEGORY_FOLDER_ENTRY> tree = source.LoadCategoryTree();
        for (const CATEGORY_FOLDER_ENTRY &category : tree) {
            if (category.extensions.contains(ext)) {
                categoryId = category.id;
                folder = category.folder;
                return;
            }
        }
    }
    folder = source.GetDownloadDir();
}

void UpdateCategoryFolders(ICategoryFolderSource &source, const QString &oldBase, const QString &newBase)
{
    if (oldBase.isEmpty() || newBase.isEmpty())
        return;
    const QString from = WithoutTrailingSeparators(oldBase);
    const QString to = WithoutTrailingSeparators(newBase);
    const QString prefix = from.endsWith(kSep) ? from : from + kSep;
    for (const CATEGORY_FOLDER_ENTRY &category : source.LoadCategoryTree()) {
        const QString folder = WithoutTrailingSeparators(category.folder);
        QString moved;
        // Moving "/d/Down" to "/e" turns "/d/Down/Video" into "/e/" + "Video". A target of "/"
        // already ends in the separator and gets no second one.
        if (folder == from)
            moved = to;
        else if (folder.startsWith(prefix))
            moved = (to.endsWith(kSep) ? to : to + kSep) + folder.mid(prefix.size());
        else
            continue;
        // UpdateCategory takes all fields, so the unchanged ones are passed back; "zip" and "rar"
        // become "zip rar ".
        QString extensionText;
        for (const QString &ext : category.extensions)
            extensionText += ext + QLatin1Char(' ');
        source.UpdateCategory(category.id, category.name, moved, category.icon, extensionText);
    }
}
