/*
 * Holds category edits in memory: Load copies the list, Show fills the two texts from one entry,
 * and the setters change only those texts and raise a flag. Switch commits flagged texts into the
 * entry before showing the next one, and a clash stops it there. MoveFolders passes both the
 * entries and the unfinished folder text through an adapter to the shared folder helper.
 */
#include "dialogs/categories/CategoryWorkingCopy.h"

#include "dialogs/categories/ExtensionClash.h"
#include "util/CategoryFolderSource.h"
#include "util/CategoryFolders.h"

namespace {

constexpr quint32 kEditedFolderId = 0xFFFFFFFFu; // the folder text being edited

// The working copy as the folder helpers see a category tree, so a move of
// the download folder rebases it by the same rule as the stored categories.
class CWorkingCopyFolders : public ICategoryFolderSource
{
public:
    CWorkingCopyFolders(QList<CATEGORY> &categories, QString &editedFolder)
        : m_categories(categories)
        , m_editedFolder(editedFolder)
    {
    }
    QList<CATEGORY_FOLDER_ENTRY> LoadCategoryTree() const override
    {
        QList<CATEGORY_FOLDER_ENTRY> entries;
        for (const CATEGORY &c : m_categories)
            entries.append({c.CATEGORYID, c.Name, c.Dir, c.IconID, c.FileExt});
        // The text being edited goes in as one more entry under a reserved id, so it is rebased
        // separately from the stored Dir of the category shown and an uncommitted edit isn't lost.
        entries.append({kEditedFolderId, QString(), m_editedFolder, 0, {}});
        return entries;
    }
    bool GetAutoCategorize() const override { return false; }
    QString GetDownloadDir() const override { return QString(); }
    bool UpdateCategory(quint32 id, const QString &, const QString &folder, qint32, const QString &) override
    {
        // The edit text ends in a slash, so one is put back: /data/Music is kept as /data/Music/.
        // The entries below take the folder as given.
        if (id == kEditedFolderId)
            m_editedFolder = folder + QLatin1Char('/');
        for (CATEGORY &c : m_categories)
            if (c.CATEGORYID == id)
                c.Dir = folder;
        return true;
    }

private:
    QList<CATEGORY> &m_categories;
    QString &m_editedFolder;
};

} // namespace

void CCategoryWorkingCopy::Load(const QList<CATEGORY> &categories)
{
    m_categories = categories;
    m_folderChanged = m_extensionsChanged = false;
    m_shown = -1;
    m_folder.clear();
    m_extensions.clear();
    // Show ignores -1, so an empty list leaves the index and texts as reset above.
    Show(m_categories.isEmpty() ? -1 : 0);
}

const CATEGORY *CCategoryWorkingCopy::Shown() const
{
    return m_shown >= 0 && m_shown < m_categories.size() ? &m_categories[m_shown] : nullptr;
}

void CCategoryWorkingCopy::Show(int index)
{
    if (index < 0 || index >= m_categories.size())
        return;
    m_shown = index;
    const CATEGORY &category = m_categories[index];
    m_folder = category.Dir;
    if (!m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
    m_extensions = category.FileExt.join(QLatin1Char(' '));
}

void CCategoryWorkingCopy::SetFolderText(const QString &text)
{
    m_folder = text;
    m_folderChanged = true;
}

void CCategoryWorkingCopy::SetExtensionText(const QString &text)
{
    m_extensions = text;
    m_extensionsChanged = true;
}

int CCategoryWorkingCopy::CheckExtensions(uint32_t nID, const QString &text, QString *message) const
{
    return CExtensionClash::Check(m_categories, nID, text, message);
}

int CCategoryWorkingCopy::CommitCategory(QString *message)
{
    const CATEGORY *shown = Shown();
    if (!shown)
        return 1;
    // The id is copied because the writable loop below may detach the list from a shared copy, and
    // the pointer would then refer to the old one.
    const uint32_t id = shown->CATEGORYID;
    // Checked before anything is written, so a refusal leaves the folder untaken too. Unedited
    // extensions skip the check, and a clash already in the list can't block a folder change.
    if (m_extensionsChanged && !CheckExtensions(id, m_extensions, message))
        return 0;
    for (CATEGORY &category : m_categories) {
        if (category.CATEGORYID != id)
            continue;
        category.Dir = m_folder;
        category.FileExt = SplitExtensions(m_extensions);
    }
    return 1;
}

int CCategoryWorkingCopy::Switch(int index, QString *message)
{
    // Committing has to come first, since Show overwrites both texts.
    if (HasPendingEdit() && !CommitCategory(message))
        return 0;
    Show(index);
    return 1;
}

void CCategoryWorkingCopy::MoveFolders(const QString &oldBase, const QString &newBase)
{
    CWorkingCopyFolders folders(m_categories, m_folder);
    UpdateCategoryFolders(folders, oldBase, newBase);
}
