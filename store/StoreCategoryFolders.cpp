/*
 * Serves category folder data by asking the store and the settings anew on every call, so nothing
 * is cached here and a change shows at the next call. Categories are turned into entries with
 * lower-cased extensions, while an update passes its extension text to the store unaltered.
 */
#include "store/StoreCategoryFolders.h"

#include "store/Category.h"
#include "store/DownloadStore.h"
#include "store/Settings.h"

CStoreCategoryFolders::CStoreCategoryFolders(CDownloadStore &store, const CSettings &settings)
    : m_store(store)
    , m_settings(settings)
{
}

QList<CATEGORY_FOLDER_ENTRY> CStoreCategoryFolders::LoadCategoryTree() const
{
    // The leading :: is needed, since the plain name would find this member instead of the free
    // function.
    QList<CATEGORY> categories;
    ::LoadCategoryTree(m_store, categories);
    QList<CATEGORY_FOLDER_ENTRY> entries;
    entries.reserve(categories.size());
    for (const CATEGORY &category : categories) {
        CATEGORY_FOLDER_ENTRY entry;
        entry.id = category.CATEGORYID;
        entry.name = category.Name;
        entry.folder = category.Dir;
        entry.icon = category.IconID;
        // The rule compares lower-cased extensions exactly; the store keeps
        // them as the user typed them.
        for (const QString &extension : category.FileExt)
            entry.extensions.append(extension.toLower());
        entries.append(entry);
    }
    return entries;
}

bool CStoreCategoryFolders::GetAutoCategorize() const
{
    // Copies the whole group under the settings lock; any nonzero value counts as on.
    return m_settings.GetDownload().AutoCategorize != 0;
}

QString CStoreCategoryFolders::GetDownloadDir() const
{
    return m_settings.GetCompletion().DownloadDir;
}

bool CStoreCategoryFolders::UpdateCategory(quint32 id, const QString &name, const QString &folder,
                                           qint32 icon, const QString &extensionText)
{
    return m_store.UpdateCategory(id, name, folder, icon, extensionText) != 0;
}
