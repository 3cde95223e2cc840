/*
 * Lays out the download window: the list in the centre and four dock panes around it, with the
 * category commands that act on the tree pane. The constructor makes just the list; Create() must
 * follow, since it makes the panes, restores the stored layout and starts the list. A pane's
 * content comes from its factory the first time the pane is needed, and then stays until the frame
 * is destroyed. Arrays indexed by PaneIndex() hold the docks, contents, titles and visible flags.
 * Category edits go out through CCategoryEditing, while CategoryAdded, CategoryChanged and
 * CategoryDeleted bring the tree and the properties pane up to date.
 */
#include "app/panes/QNDownloadChildFrame.h"
#include "util/CommandIds.h"

#include "app/list/QNDownloadView.h"
#include "app/panes/DownloadView.h"
#include "app/panes/PropertiesDialog.h"
#include "core/AppProfile.h"
#include "core/QNDownloadDoc.h"
#include "core/UserMessages.h"
#include "core/WindowRegistry.h"
#include "core/list/ListColumns.h"
#include "dialogs/categories/CategoryEditing.h"
#include "dialogs/common/DesktopOpen.h"
#include "dialogs/common/LanguagePictures.h"
#include "store/DownloadStore.h"
#include "util/CopyDataCommand.h"
#include "util/LanguageText.h"
#include "util/ResourceIds.h"

#include <QAction>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <algorithm>

#include <filesystem>
#include <system_error>

namespace {

// Text ids of the pane titles; CreatePane() remembers them so that ReloadTexts() can load the
// titles again.
constexpr unsigned int kTitleBandwidth = 129;
constexpr unsigned int kTitleProperties = 130;
constexpr unsigned int kTitlePreview = 131;
constexpr unsigned int kTitleCategories = 134;
// Entry name shared by the layouts; the name given to SaveLayout() or LoadLayout() tells them
// apart.
const QString kLayoutEntry = QStringLiteral("DockingPanes");
// Indexed by a category's IconID, so the order matters. Numbers 0 to 4 pick an entry;
// FillCategoryMenu() turns others, such as -1 or 5, into entry 0.
constexpr unsigned int kCategoryIcons[] = {297, 308, 304, 310, 306};
// Base of the number stored in a category's menu action: category 7 gets this value plus 7.
constexpr int kMoveToCategoryFirst = command_ids::kMoveToCategoryFirst;

} // namespace

// No pane exists yet after this. TogglePane(), ResetLayout() and PlacePanes() use the docks
// without a null check, so Create() has to run before them.
CQNDownloadChildFrame::CQNDownloadChildFrame(CQNDownloadDoc &doc, PANE_FACTORIES factories, QWidget *parent)
    : QMainWindow(parent)
    , m_doc(doc)
    , m_factories(std::move(factories))
    , m_view(new CQNDownloadView(doc, this))
{
    // A widget inside the download window, not a window of its own.
    setWindowFlags(Qt::Widget);
    setObjectName(QStringLiteral("DownloadChildFrame"));
    setCentralWidget(m_view);
    // Without nested docks an area holds a single row or column, which suits PlacePanes(): it
    // splits the left area vertically and the bottom area horizontally.
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    // Gives the corner to the left column, which then reaches the bottom edge; the bottom panes
    // start to its right.
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
}

CQNDownloadChildFrame::~CQNDownloadChildFrame()
{
    // The panes observe the list's selection: they go before the list.
    for (QDockWidget *&pane : m_panes) {
        // Deleting a dock deletes its content too, because the content is its child widget. That
        // is why m_contents is just cleared afterwards.
        delete pane;
        pane = nullptr;
    }
    m_contents.fill(nullptr);
}

// Relies on the four pane ids being consecutive, with bandwidth first and categories last.
// Bandwidth gives 0; an id outside the range gives -1, which callers must test before casting to
// size_t.
int CQNDownloadChildFrame::PaneIndex(int nPaneID)
{
    return nPaneID >= ID_PANE_BANDWIDTH && nPaneID <= ID_PANE_CATEGORIES ? nPaneID - ID_PANE_BANDWIDTH : -1;
}

// Null for an unknown id, and also before Create() has made the dock.
QDockWidget *CQNDownloadChildFrame::Pane(int nPaneID) const
{
    const int index = PaneIndex(nPaneID);
    return index < 0 ? nullptr : m_panes[size_t(index)];
}

// Null until EnsurePaneContent() has made the content. A closed pane keeps its content, so it is
// still returned here and still gets updates.
QWidget *CQNDownloadChildFrame::PaneContent(int nPaneID) const
{
    const int index = PaneIndex(nPaneID);
    return index < 0 ? nullptr : m_contents[size_t(index)];
}

void CQNDownloadChildFrame::Create()
{
    // The order in which the panes are made.
    CreatePane(ID_PANE_PROPERTIES, kTitleProperties, true);
    CreatePane(ID_PANE_CATEGORIES, kTitleCategories, false);
    CreatePane(ID_PANE_PREVIEW, kTitlePreview, true);
    CreatePane(ID_PANE_BANDWIDTH, kTitleBandwidth, true);
    PlacePanes();

    // The arrangement just placed is stored as the default once, when no default can be read. This
    // must come before LoadLayout(), which may move the panes.
    QByteArray saved;
    if (!CAppProfile::ReadBinary(QStringLiteral("DefaultLayout"), kLayoutEntry, saved))
        SaveLayout(QStringLiteral("DefaultLayout"));
    // When no current layout could be restored, the first show sets the sizes.
    m_sizePanesOnShow = !LoadLayout(QStringLiteral("CurrentLayout"));
    for (int id = ID_PANE_BANDWIDTH; id <= ID_PANE_CATEGORIES; ++id) {
        // isHidden() tells whether the pane itself was closed. isVisible() would also be false for
        // open panes as long as the frame is not on screen.
        m_paneVisible[size_t(PaneIndex(id))] = !Pane(id)->isHidden();
        if (IsPaneVisible(id))
            EnsurePaneContent(id);
    }

    // Comes after the contents are made, so a category pane can already have chosen the view; a
    // negative view id below means that none was chosen.
    m_view->Initialize();
    // Every download when no category pane chose what the list shows.
    if (m_doc.ListService().GetViewId() < 0)
        m_doc.ListService().SetView(LISTMODE_STATUS, STATUSVIEW_ALL, true);
    if (m_doc.Settings().GetGeneral().AutoResume)
        CWindowRegistry::Post(m_view->WindowId(), UM_RESUME_STOPPED);
}

// Makes the dock with a placeholder inside and enters it in the arrays. The id must be a valid
// pane id, as the index is used unchecked.
QDockWidget *CQNDownloadChildFrame::CreatePane(int nPaneID, unsigned int nTitleID, bool bClosable)
{
    auto *pane = new QDockWidget(CLanguageText::Load(nTitleID).toUpper(), this);
    // saveState() and restoreState() match docks by object name. Changing this pattern would keep
    // stored layouts from finding their panes.
    pane->setObjectName(QStringLiteral("pane%1").arg(nPaneID));
    QDockWidget::DockWidgetFeatures features =
        QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable;
    // The category pane is made without a close button, and TogglePane() refuses its id as well.
    if (bClosable)
        features |= QDockWidget::DockWidgetClosable;
    pane->setFeatures(features);
    // An empty pane until its content is made.
    pane->setWidget(new QWidget(pane));
    m_panes[size_t(PaneIndex(nPaneID))] = pane;
    m_paneTitles[size_t(PaneIndex(nPaneID))] = nTitleID;
    // The toggle action is unchecked only when the pane is closed, not when it
    // is merely tabbed behind another.
    connect(pane->toggleViewAction(), &QAction::toggled, this, [this, nPaneID](bool bVisible) {
        m_paneVisible[size_t(PaneIndex(nPaneID))] = bVisible;
        emit paneVisibilityChanged(nPaneID, bVisible);
    });
    return pane;
}

// Puts the panes in their built-in places: categories above preview on the left, properties beside
// bandwidth at the bottom. All four docks must exist.
void CQNDownloadChildFrame::PlacePanes()
{
    QDockWidget *categories = Pane(ID_PANE_CATEGORIES);
    QDockWidget *preview = Pane(ID_PANE_PREVIEW);
    QDockWidget *properties = Pane(ID_PANE_PROPERTIES);
    QDockWidget *bandwidth = Pane(ID_PANE_BANDWIDTH);
    // Floating panes are docked again first, so that the splits below work on docked neighbours.
    for (QDockWidget *pane : m_panes)
        pane->setFloating(false);
    addDockWidget(Qt::LeftDockWidgetArea, categories);
    splitDockWidget(categories, preview, Qt::Vertical);
    addDockWidget(Qt::BottomDockWidgetArea, properties);
    splitDockWidget(properties, bandwidth, Qt::Horizontal);
    SizePanes();
}

void CQNDownloadChildFrame::SizePanes()
{
    QDockWidget *categories = Pane(ID_PANE_CATEGORIES);
    QDockWidget *preview = Pane(ID_PANE_PREVIEW);
    QDockWidget *properties = Pane(ID_PANE_PROPERTIES);
    QDockWidget *bandwidth = Pane(ID_PANE_BANDWIDTH);
    resizeDocks({categories}, {CategoryPaneWidth()}, Qt::Horizontal);
    // The sizes act as proportions when the docks fill the area: 400 and 200 share a column of 900
    // as about 600 and 300.
    resizeDocks({categories, preview}, {400, 200}, Qt::Vertical);
    resizeDocks({properties}, {160}, Qt::Vertical);
    resizeDocks({properties, bandwidth}, {600, 800}, Qt::Horizontal);
}

void CQNDownloadChildFrame::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_sizePanesOnShow)
        return;
    // Cleared at the first show, so hiding and showing the frame later keeps the sizes the user
    // has set.
    m_sizePanesOnShow = false;
    // Sizes take once the window has its own; a restored layout brings its own.
    QMetaObject::invokeMethod(this, &CQNDownloadChildFrame::SizePanes, Qt::QueuedConnection);
}

// Does nothing when the content already exists, so callers may ask repeatedly. The id must be a
// valid pane id.
void CQNDownloadChildFrame::EnsurePaneContent(int nPaneID)
{
    const size_t index = size_t(PaneIndex(nPaneID));
    if (m_contents[index])
        return;
    const PANE_FACTORIES::Maker *maker = nullptr;
    switch (nPaneID) {
    case ID_PANE_BANDWIDTH:
        maker = &m_factories.bandwidth;
        break;
    case ID_PANE_PROPERTIES:
        maker = &m_factories.properties;
        break;
    case ID_PANE_PREVIEW:
        maker = &m_factories.preview;
        break;
    default:
        maker = &m_factories.categories;
        break;
    }
    // With no factory, or one that returns null, the placeholder stays and m_contents stays null,
    // so a later call tries again.
    if (!*maker)
        return;
    QWidget *content = (*maker)(m_doc, *m_view, m_panes[index]);
    if (!content)
        return;
    m_contents[index] = content;
    m_panes[index]->setWidget(content);
    // The cast succeeds for the category tree alone, so other contents get no connection.
    if (auto *categories = qobject_cast<CDownloadView *>(content)) {
        connect(categories, &CDownloadView::categoryCommandsChanged, this, [this](bool bGroup, bool bReal) {
            // The slots are add, delete, and edit together with open folder, as
            // IsCategoryCommandEnabled() reads them. With bGroup true and bReal false, just adding
            // is enabled.
            m_categoryCommandsEnabled = {bGroup, bReal, bReal};
            emit categoryCommandsChanged();
        });
    }
}

void CQNDownloadChildFrame::TogglePane(int nPaneID)
{
    // The range ends at the preview pane, which leaves out the categories: that pane cannot be
    // toggled.
    if (nPaneID < ID_PANE_BANDWIDTH || nPaneID > ID_PANE_PREVIEW)
        return;
    QDockWidget *pane = Pane(nPaneID);
    const size_t index = size_t(PaneIndex(nPaneID));
    if (IsPaneVisible(nPaneID)) {
        pane->close();
        m_paneVisible[index] = false;
    } else {
        // A pane that was closed at start has no content yet, so it is made before the pane
        // appears.
        EnsurePaneContent(nPaneID);
        pane->show();
        pane->raise();
        m_paneVisible[index] = true;
    }
    emit paneVisibilityChanged(nPaneID, m_paneVisible[index]);
}

// Returns to the placement in PlacePanes(), not to the stored "DefaultLayout", and opens all four
// panes, making contents that were not needed before.
void CQNDownloadChildFrame::ResetLayout()
{
    PlacePanes();
    for (int id = ID_PANE_BANDWIDTH; id <= ID_PANE_CATEGORIES; ++id) {
        EnsurePaneContent(id);
        Pane(id)->show();
        m_paneVisible[size_t(PaneIndex(id))] = true;
        emit paneVisibilityChanged(id, true);
    }
}

// Reads the remembered flag, not the widget, so a pane tabbed behind another counts as visible. An
// unknown id gives false.
bool CQNDownloadChildFrame::IsPaneVisible(int nPaneID) const
{
    const int index = PaneIndex(nPaneID);
    return index >= 0 && m_paneVisible[size_t(index)];
}

bool CQNDownloadChildFrame::SaveLayout(const QString &name) const
{
    // restoreState() refuses a state saved under another version number. Raising kLayoutVersion
    // therefore drops stored layouts, and Create() falls back to the built-in sizes.
    return CAppProfile::WriteBinary(name, kLayoutEntry, saveState(kLayoutVersion));
}

bool CQNDownloadChildFrame::LoadLayout(const QString &name)
{
    QByteArray saved;
    // The blob comes from a file the user can edit: restoreState checks it and
    // changes nothing when it does not read.
    return CAppProfile::ReadBinary(name, kLayoutEntry, saved) && restoreState(saved, kLayoutVersion);
}

void CQNDownloadChildFrame::RefreshPanes()
{
    for (QDockWidget *pane : findChildren<QDockWidget *>()) {
        pane->update();
        // Updating a dock does not by itself repaint the child widgets inside it, so they are
        // scheduled one by one.
        for (QWidget *child : pane->findChildren<QWidget *>())
            child->update();
    }
}

void CQNDownloadChildFrame::ReloadTexts()
{
    for (size_t i = 0; i < m_panes.size(); ++i) {
        // Docks are null until Create(), so a language switch before that is harmless here.
        if (m_panes[i])
            m_panes[i]->setWindowTitle(CLanguageText::Load(m_paneTitles[i]).toUpper());
    }
    if (CDownloadView *categories = CategoryPane()) {
        categories->ReloadTexts();
        // The new names may be longer; a pane the user made wider stays.
        QDockWidget *pane = Pane(ID_PANE_CATEGORIES);
        if (pane->isVisible() && pane->width() < CategoryPaneWidth())
            resizeDocks({pane}, {CategoryPaneWidth()}, Qt::Horizontal);
    }
}

// The width that shows the tree's names, at least 200. With a dock 220 wide and a tree 210 wide,
// the frame takes 10: a least width of 230 gives 240, while 150 gives 160 and so 200.
int CQNDownloadChildFrame::CategoryPaneWidth() const
{
    constexpr int kDefaultWidth = 200;
    const CDownloadView *categories = CategoryPane();
    if (!categories)
        return kDefaultWidth;
    // The pane's own frame around the tree's pane.
    const int around = std::max(Pane(ID_PANE_CATEGORIES)->width() - categories->width(), 0);
    return std::max(kDefaultWidth, categories->LeastWidth() + around);
}

// ---- Categories ----

CDownloadView *CQNDownloadChildFrame::CategoryPane() const
{
    // Null when the content is not made yet or is of another type, so callers test the result.
    return qobject_cast<CDownloadView *>(PaneContent(ID_PANE_CATEGORIES));
}

bool CQNDownloadChildFrame::IsCategoryCommandEnabled(int nCommand) const
{
    switch (nCommand) {
    case CCategoryEditing::kCmdAdd:
        return m_categoryCommandsEnabled[0];
    case CCategoryEditing::kCmdDelete:
        return m_categoryCommandsEnabled[1];
    case CCategoryEditing::kCmdEdit:
    case CCategoryEditing::kCmdOpenFolder:
        return m_categoryCommandsEnabled[2];
    default:
        return false;
    }
}

// Built anew for each command. The download folder is read through a function, so the editor gets
// the setting as it is at the time of asking.
CCategoryEditing CQNDownloadChildFrame::Editing()
{
    return CCategoryEditing(
        m_doc.Store(), [this] { return m_doc.Settings().GetCompletion().DownloadDir; }, this, {},
        [this]() -> ICategoryPanes * { return this; });
}

// False without a category pane, with a node of another group selected, or when the store does not
// have the id. Use `out` only after true.
bool CQNDownloadChildFrame::SelectedCategory(CATEGORY &out) const
{
    const CDownloadView *pane = CategoryPane();
    if (!pane || pane->GetSelectedGroup() != CDownloadView::GROUP_CATEGORY)
        return false;
    return m_doc.Store().GetCategory(pane->GetSelectedItemData(), out) != 0;
}

void CQNDownloadChildFrame::OnAddCategory()
{
    const CDownloadView *pane = CategoryPane();
    // Only a node of the category group is a parent; anything else adds below the root.
    uint32_t parent = CCategoryEditing::kRootCategory;
    // A category node whose data is 0 also leaves the root as parent.
    if (pane && pane->GetSelectedGroup() == CDownloadView::GROUP_CATEGORY && pane->GetSelectedItemData() > 0)
        parent = pane->GetSelectedItemData();
    Editing().AddCategory(parent);
}

void CQNDownloadChildFrame::OnEditCategory()
{
    CATEGORY category;
    if (!SelectedCategory(category))
        return;
    Editing().EditCategory(category.CATEGORYID);
}

void CQNDownloadChildFrame::OnDeleteCategory()
{
    const CDownloadView *pane = CategoryPane();
    // 0 stands for no selected category; unlike editing, the call is made even then.
    const uint32_t id =
        pane && pane->GetSelectedGroup() == CDownloadView::GROUP_CATEGORY ? pane->GetSelectedItemData() : 0;
    Editing().DeleteCategory(id);
}

void CQNDownloadChildFrame::OnOpenCategoryFolder()
{
    CATEGORY category;
    if (!SelectedCategory(category))
        return;
    const QString folder = category.Dir;
    // Captures `folder` by reference, so it must not outlive this call. An opener set in
    // m_openFolder replaces the desktop's.
    auto open = [this, &folder] {
        if (m_openFolder)
            m_openFolder(folder);
        else
            CDesktopOpen::OpenPath(folder, true);
    };
    if (QFileInfo(folder).isDir()) {
        open();
        return;
    }
    if (QMessageBox::question(this, QString::fromLatin1(kQuarnWindowTitle),
                              CLanguageText::Load(text_ids::kTextTheFolderDoesNotExist341),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)
        != QMessageBox::Yes)
        return;
    std::error_code error;
    // The overload with an error code reports a failed creation without throwing. Success is
    // judged by looking for the folder afterwards; an empty path is never created and ends in the
    // error message.
    if (!folder.isEmpty())
        std::filesystem::create_directories(std::filesystem::path(folder.toStdString()), error);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        open();
    else
        QMessageBox::critical(this, QString::fromLatin1(kQuarnWindowTitle),
                              CLanguageText::Load(text_ids::kTextTheFolderCouldNotBe342));
}

void CQNDownloadChildFrame::OnMoveToCategory(uint32_t nCatID)
{
    std::vector<uint32_t> ids;
    int first = -1;
    int last = -1;
    // The selection is read when the menu entry is chosen, not when the menu is built. The first
    // and last values are required by the call but not used here.
    m_view->GetSelectedIDs(ids, first, last);
    m_view->Operations().MoveToCategory(ids, nCatID);
}

void CQNDownloadChildFrame::BuildCategoryMenu(uint32_t nParentID, QMenu *menu)
{
    FillCategoryMenu(nParentID, menu, 0);
}

// Writes the tree into one flat menu, each category followed directly by its descendants: A with
// child B, then C, gives A, B, C. Depths 0 to 64 are listed, so a loop of parents ends too.
void CQNDownloadChildFrame::FillCategoryMenu(uint32_t nParentID, QMenu *menu, int nDepth)
{
    // A damaged chain of parents is walked no deeper than the tree can be.
    if (nDepth > 64)
        return;
    std::vector<CATEGORY> children;
    m_doc.Store().GetChildCategories(nParentID, children);
    for (const CATEGORY &category : children) {
        const int icon =
            category.IconID >= 0 && category.IconID < int(std::size(kCategoryIcons)) ? category.IconID : 0;
        QAction *action = menu->addAction(LanguageIcon(kCategoryIcons[icon]), category.Name);
        action->setData(kMoveToCategoryFirst + int(category.CATEGORYID));
        // Copied because `category` refers to a local vector that is gone by the time the action
        // is triggered.
        const uint32_t id = category.CATEGORYID;
        connect(action, &QAction::triggered, this, [this, id] { OnMoveToCategory(id); });
        FillCategoryMenu(category.CATEGORYID, menu, nDepth + 1);
    }
}

void CQNDownloadChildFrame::CategoryAdded(uint32_t nParentID, uint32_t nCatID, const QString &name,
                                          int nIconNumber)
{
    if (CDownloadView *pane = CategoryPane())
        pane->InsertCategoryItem(nParentID, nCatID, name, nIconNumber + CDownloadView::kCategoryImageBase);
    // The combo is refilled as a whole, also while the pane is closed, so it is current when the
    // pane opens again. If the content was never made, there is nothing to update.
    if (auto *properties = qobject_cast<CPropertiesDialog *>(PaneContent(ID_PANE_PROPERTIES)))
        properties->FillCategoryCombo();
}

void CQNDownloadChildFrame::CategoryChanged(uint32_t nCatID, const QString &name, int nIconNumber)
{
    if (CDownloadView *pane = CategoryPane()) {
        pane->SetCategoryIcon(nCatID, nIconNumber);
        pane->RenameCategoryItem(nCatID, name);
    }
    if (auto *properties = qobject_cast<CPropertiesDialog *>(PaneContent(ID_PANE_PROPERTIES)))
        properties->FillCategoryCombo();
}

void CQNDownloadChildFrame::CategoryDeleted(uint32_t nCatID)
{
    // Tree and combo are updated independently: a missing category pane does not stop the
    // properties pane from being refreshed.
    if (CDownloadView *pane = CategoryPane())
        pane->DeleteCategoryItem(nCatID);
    if (auto *properties = qobject_cast<CPropertiesDialog *>(PaneContent(ID_PANE_PROPERTIES)))
        properties->FillCategoryCombo();
}
