#pragma once

#include "util/CategoryFolderSource.h"

class CDownloadStore;
class CSettings;

// The category tree and the two settings of the category folder helpers, over
// the program's download store and settings: what the downloading job's
// category rule and UpdateCategoryFolders read and write in the real program.
// It owns neither; the document keeps both alive longer than its users.
class CStoreCategoryFolders : public ICategoryFolderSource
{
public:
    CStoreCategoryFolders(CDownloadStore &store, const CSettings &settings);

    QList<CATEGORY_FOLDER_ENTRY> LoadCategoryTree() const override;
    bool GetAutoCategorize() const override;
    QString GetDownloadDir() const override;
    bool UpdateCategory(quint32 id, const QString &name, const QString &folder, qint32 icon,
                        const QString &extensionText) override;

private:
    CDownloadStore &m_store;
    const CSettings &m_settings;
};
