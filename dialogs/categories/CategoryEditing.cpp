/*
 * Runs the add, edit and delete commands for categories: each reads what it needs from the store,
 * asks the user in a modal dialog or message box, changes the store and then tells the panes.
 * Cancelling returns before the store or the panes are touched. The page menu needs none of that
 * state: its static functions build the menu, show it and call the handler the page supplied.
 */
#include "dialogs/categories/CategoryEditing.h"

#include "dialogs/categories/AddCategoryDialog.h"
#include "dialogs/categories/CategoryPanes.h"
#include "dialogs/common/DialogResources.h"
#include "store/DownloadStore.h"
#include "util/CopyDataCommand.h"
#include "util/LanguageText.h"
#include "util/ResourceIds.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>

namespace {

// The range is ids 2 to 5, both ends included; the root, id 1, falls outside it.
bool IsBuiltIn(uint32_t nID)
{
    return nID >= 2 && nID <= 5;
}

} // namespace

// The store is held by reference and the owner as a plain pointer, so both must outlive this
// object. downloadDir must hold a callable, because adding and editing call it without a test.
CCategoryEditing::CCategoryEditing(CDownloadStore &store, std::function<QString()> downloadDir,
                                   QWidget *owner, TEXTS texts, PanesSource panes)
    : m_store(store)
    , m_downloadDir(std::move(downloadDir))
    , m_owner(owner)
    , m_texts(texts)
    , m_panes(std::move(panes))
{
}

ICategoryPanes *CCategoryEditing::Panes() const
{
    // Looked up on every call, so no pane pointer is kept while a modal dialog runs. The result
    // may be null, which callers test.
    return m_panes ? m_panes() : ICategoryPanes::Current();
}

void CCategoryEditing::ShowError(unsigned int nTextID) const
{
    QMessageBox::critical(m_owner, QString::fromLatin1(kQuarnWindowTitle), CLanguageText::Load(nTextID));
}

uint32_t CCategoryEditing::AddCategory(uint32_t nParentID)
{
    if (nParentID == 0)
        nParentID = kRootCategory;
    CAddCategoryDialog dialog(m_store, m_downloadDir(), m_owner);
    CATEGORY parent;
    // When the parent isn't stored, these two fields keep the dialog's own starting values and the
    // add is still tried.
    if (m_store.GetCategory(nParentID, parent)) {
        dialog.SetFolder(parent.Dir);
        dialog.SetIconNumber(parent.IconID);
    }
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    uint32_t nNewID = 0;
    if (!m_store.AddCategory(nParentID, nNewID, dialog.Name(), dialog.Folder(), dialog.IconNumber(),
                             dialog.Extensions())) {
        ShowError(m_texts.nAddFailed);
        return 0;
    }
    if (ICategoryPanes *panes = Panes())
        panes->CategoryAdded(nParentID, nNewID, dialog.Name(), dialog.IconNumber());
    return nNewID;
}

bool CCategoryEditing::EditCategory(uint32_t nID)
{
    CATEGORY category;
    if (!m_store.GetCategory(nID, category))
        return false;
    CAddCategoryDialog dialog(m_store, m_downloadDir(), m_owner);
    dialog.SetEditing(nID, category.Name);
    dialog.SetFolder(category.Dir);
    dialog.SetIconNumber(category.IconID);
    dialog.SetExtensions(category.FileExt.join(QLatin1Char(' ')));
    dialog.SetBuiltIn(IsBuiltIn(nID));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // A failed write keeps the change in memory, where the panes read it.
    m_store.UpdateCategory(nID, dialog.Name(), dialog.Folder(), dialog.IconNumber(), dialog.Extensions());
    if (ICategoryPanes *panes = Panes())
        panes->CategoryChanged(nID, dialog.Name(), dialog.IconNumber());
    return true;
}

bool CCategoryEditing::DeleteCategory(uint32_t nID)
{
    CATEGORY category;
    if (!m_store.GetCategory(nID, category)) {
        ShowError(m_texts.nDeleteMissing);
        return false;
    }
    const QString question =
        CLanguageText::Load(text_ids::kTextDoYouWantToDelete).replace(QStringLiteral("%s"), category.Name);
    // No is the default button, and every answer but Yes leaves the category in place.
    if (QMessageBox::question(m_owner, CLanguageText::Load(text_ids::kTextDeleteCategory), question,
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No)
        != QMessageBox::Yes)
        return false;
    if (!m_store.DeleteCategory(nID)) {
        ShowError(m_texts.nDeleteFailed);
        return false;
    }
    if (ICategoryPanes *panes = Panes())
        panes->CategoryDeleted(nID);
    return true;
}

QMenu *CCategoryEditing::BuildPageMenu(QWidget *parent, bool bCategoryChosen)
{
    QMenu *menu = dialog_resources::PopupMenu(kMenuID, parent);
    if (!menu->actions().isEmpty())
        menu->setDefaultAction(menu->actions().first());
    const std::pair<unsigned int, bool> enabled[] = {{kCmdAdd, true},
                                                     {kCmdEdit, bCategoryChosen},
                                                     {kCmdDelete, bCategoryChosen},
                                                     {kCmdOpenFolder, false}};
    for (const auto &[command, on] : enabled) {
        if (QAction *action = dialog_resources::FindCommand(menu, command))
            action->setEnabled(on);
    }
    return menu;
}

void CCategoryEditing::RunPageMenu(QWidget *page, QWidget *button, bool bCategoryChosen,
                                   const PAGE_COMMANDS &commands)
{
    QMenu *menu = BuildPageMenu(page, bCategoryChosen);
    const QAction *chosen = menu->exec(button->mapToGlobal(QPoint(0, button->height())));
    // Dismissing the menu gives a null action and so command 0. The id is read while the menu and
    // its actions still exist.
    const unsigned int command = chosen ? chosen->data().toUInt() : 0;
    // The page owns the menu and would otherwise gather one more on each run until it is destroyed
    // itself.
    menu->deleteLater();
    const std::function<void()> *run = command == kCmdAdd ? &commands.add
        : command == kCmdEdit                             ? &commands.edit
        : command == kCmdDelete                           ? &commands.remove
                                                          : nullptr;
    // A command without a branch above leaves run null, and a page may leave a handler empty;
    // calling an empty std::function would throw.
    if (run && *run)
        (*run)();
}
