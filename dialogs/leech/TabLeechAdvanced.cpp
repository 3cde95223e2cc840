/*
 * Builds the options page and keeps three things in step: the category box, the chosen category id
 * and the folder field. User picks, filter changes and category edits all end in ChooseCategory(),
 * which sets the three together. The box is filled from the store's category tree, and refilling
 * it drops the selection, so a choice has to follow. The menu commands run through a short-lived
 * CCategoryEditing and then rebuild the box from the store.
 */
#include "dialogs/leech/TabLeechAdvanced.h"
#include "dialogs/common/DialogTexts.h"
#include "dialogs/common/LanguagePictures.h"

#include "dialogs/common/DialogResources.h"
#include "store/DownloadStore.h"
#include "store/Settings.h"
#include "util/LanguageText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>

namespace {

constexpr unsigned int kDialog = 204;
constexpr unsigned int kCaption = 167;
constexpr unsigned int kCategoryIcons[] = {297, 308, 304, 310, 306};
// The walk starts at this category's children, so the root itself gets no entry in the box.
constexpr uint32_t kRootCategory = 1;
// Holds the name without its indent; Qt::UserRole itself is taken by the category id that
// addItem() stores.
constexpr int kNameRole = Qt::UserRole + 1;

constexpr CDialogTexts Text {kDialog};

QIcon CategoryIcon(int32_t icon)
{
    // Five icons are known, so indexes 0 to 4 give a picture and anything else, negative included,
    // gives an empty icon.
    return icon >= 0 && icon < int32_t(std::size(kCategoryIcons)) ? LanguageIcon(kCategoryIcons[icon])
                                                                  : QIcon();
}

// The built-in category names the file-type filters 1-4 stand for.
unsigned int FilterCategoryText(int filter)
{
    switch (filter) {
    case 1:
        return 173;
    case 2:
        return 171;
    case 3:
        return 172;
    case 4:
        return 170;
    default:
        // Zero tells SelectCategoryForFilter() to choose the blank entry.
        return 0;
    }
}

} // namespace

CTabLeechAdvanced::CTabLeechAdvanced(CDownloadStore &store, const CSettings &settings, QWidget *parent)
    : CDownloadOptionsPage(kDialog, parent)
    , m_store(store)
    , m_settings(settings)
{
    CONTROLS controls;
    m_comment = new QLineEdit(this);
    controls.pLogin = new QCheckBox(Text(1027), this);
    controls.pUserName = new QLineEdit(this);
    controls.pPassword = new QLineEdit(this);
    auto *account = new QToolButton(this);
    controls.pAccount = account;
    controls.pPriority = new QComboBox(this);
    controls.pConnections = new QSpinBox(this);
    controls.pFolder = new QLineEdit(this);
    m_category = new QComboBox(this);
    m_menuButton = new QToolButton(this);
    controls.pStart = new QButtonGroup(this);
    auto *browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    controls.pBrowse = browse;
    auto *folder = new QHBoxLayout;
    folder->addWidget(controls.pFolder, 1);
    folder->addWidget(browse);
    auto *category = new QHBoxLayout;
    category->addWidget(m_category, 1);
    category->addWidget(m_menuButton);
    auto *login = new QHBoxLayout;
    login->addWidget(controls.pUserName);
    login->addWidget(controls.pPassword);
    login->addWidget(account);
    auto *numbers = new QHBoxLayout;
    numbers->addWidget(controls.pPriority);
    numbers->addSpacing(12);
    numbers->addWidget(new QLabel(Text(1031), this));
    numbers->addWidget(controls.pConnections);
    numbers->addStretch();
    QHBoxLayout *start = MakeStartRow(controls.pStart);
    auto *form = new QFormLayout(this);
    form->addRow(Text(1020), folder);
    form->addRow(Text(1028), category);
    form->addRow(Text(1023), m_comment);
    form->addRow(Text(1032), numbers);
    form->addRow(controls.pLogin);
    form->addRow(Text(1001), login);
    form->addRow(start);

    account->setText(Text(1004));
    m_menuButton->setIcon(LanguageIcon(kCategoryIcons[0]));
    m_menuButton->setText(QStringLiteral("..."));
    m_menuButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Comes after every member of controls has been filled in, because the base class takes over
    // the whole set here.
    SetUpControls(controls, settings);
    RefillCategoryCombo();
    // Sets only the box: m_categoryID is still 0, which already matches the blank entry, so
    // ChooseCategory() is not needed.
    m_category->setCurrentIndex(0);

    // The activated signal fires for user picks only, so the setCurrentIndex() inside
    // ChooseCategory() does not call back into this slot.
    connect(m_category, &QComboBox::activated, this, &CTabLeechAdvanced::OnCategorySelChange);
    connect(m_menuButton, &QToolButton::clicked, this, &CTabLeechAdvanced::OnCategoryMenu);
}

QString CTabLeechAdvanced::Caption() const
{
    return CLanguageText::Load(kCaption);
}

QString CTabLeechAdvanced::Comment() const
{
    return m_comment->text();
}

// Adds the tree depth first, each parent directly above its children. The indent is two spaces a
// level: depth 0 has none, depth 2 has four.
void CTabLeechAdvanced::FillCategoryCombo(uint32_t nParentID, int depth)
{
    std::vector<CATEGORY> children;
    m_store.GetChildCategories(nParentID, children);
    for (const CATEGORY &category : children) {
        m_category->addItem(CategoryIcon(category.IconID),
                            QString(depth * 2, QLatin1Char(' ')) + category.Name, category.CATEGORYID);
        // Must precede the recursive call: count() - 1 is this category's row only until its
        // children are appended.
        m_category->setItemData(m_category->count() - 1, category.Name, kNameRole);
        FillCategoryCombo(category.CATEGORYID, depth + 1);
    }
}

// Leaves no entry selected and m_categoryID unchanged, so callers follow up with ChooseCategory()
// to bring id and folder back in line.
void CTabLeechAdvanced::RefillCategoryCombo()
{
    m_category->clear();
    m_category->addItem(QString(), 0u);
    FillCategoryCombo(kRootCategory, 0);
    m_category->setCurrentIndex(-1);
}

// Index -1 (nothing selected) and index 0 (blank entry) both give category id 0 and the general
// download folder. Whatever stood in the folder field is replaced on every call.
void CTabLeechAdvanced::ChooseCategory(int index)
{
    m_category->setCurrentIndex(index);
    m_categoryID = index > 0 ? m_category->itemData(index).toUInt() : 0;
    CATEGORY category;
    if (m_categoryID != 0 && m_store.GetCategory(m_categoryID, category))
        SetFolder(category.Dir);
    else
        SetFolder(m_settings.GetCompletion().DownloadDir);
}

void CTabLeechAdvanced::OnCategorySelChange()
{
    ChooseCategory(m_category->currentIndex());
}

void CTabLeechAdvanced::SelectCategoryForFilter(int filter)
{
    const unsigned int textId = FilterCategoryText(filter);
    if (textId == 0) {
        ChooseCategory(0);
        return;
    }
    const QString name = CLanguageText::Load(textId);
    int found = -1;
    // Starts at 1 to pass over the blank entry and stops at the first match. It compares the
    // stored plain name, because the indent in the visible text would defeat startsWith() for
    // subcategories. Filter 2, for example, looks for text 171; if rows 3 and 5 both begin with
    // it, row 3 wins. Without a match found stays -1 and the box shows no selection.
    for (int i = 1; i < m_category->count() && found < 0; ++i) {
        if (m_category->itemData(i, kNameRole).toString().startsWith(name, Qt::CaseInsensitive))
            found = i;
    }
    ChooseCategory(found);
}

bool CTabLeechAdvanced::IsMenuCommandEnabled(unsigned int command) const
{
    // The same test as in BuildCategoryMenu(): neither the blank entry nor an empty selection can
    // be edited or deleted.
    const bool selected = m_category->currentIndex() > 0;
    switch (command) {
    case kCmdNewCategory:
        return true;
    case kCmdEditCategory:
    case kCmdDeleteCategory:
        return selected;
    default:
        return false;
    }
}

QMenu *CTabLeechAdvanced::BuildCategoryMenu()
{
    QMenu *menu = CCategoryEditing::BuildPageMenu(this, m_category->currentIndex() > 0);
    const std::pair<unsigned int, void (CTabLeechAdvanced::*)()> commands[] = {
        {kCmdNewCategory, &CTabLeechAdvanced::OnNewCategory},
        {kCmdEditCategory, &CTabLeechAdvanced::OnEditCategory},
        {kCmdDeleteCategory, &CTabLeechAdvanced::OnDeleteCategory},
    };
    for (const auto &[command, handler] : commands) {
        // A command that the menu does not contain is skipped.
        if (QAction *action = dialog_resources::FindCommand(menu, command))
            connect(action, &QAction::triggered, this, handler);
    }
    return menu;
}

void CTabLeechAdvanced::OnCategoryMenu()
{
    QMenu *menu = BuildCategoryMenu();
    // Opens at the button's lower left corner and blocks until the menu closes. The menu was built
    // for this one showing, so it is disposed of afterwards.
    menu->exec(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
    menu->deleteLater();
}

CCategoryEditing CTabLeechAdvanced::Editing()
{
    // Built anew for each command, so panes set later through SetCategoryPanes() are picked up.
    // The lambda reads the download folder when it is called, not when it is created.
    return CCategoryEditing(
        m_store, [this] { return m_settings.GetCompletion().DownloadDir; }, this, {}, m_panes);
}

void CTabLeechAdvanced::SelectCategory(uint32_t nCatID)
{
    RefillCategoryCombo();
    // findData() searches the ids stored by addItem(). An id that is not in the box gives -1,
    // which ends as no category.
    ChooseCategory(m_category->findData(nCatID));
}

void CTabLeechAdvanced::OnNewCategory()
{
    // The selected category becomes the parent of the new one. If AddCategory() returns 0, box and
    // selection stay as they were.
    const uint32_t parentID = m_category->currentIndex() > 0 ? m_category->currentData().toUInt() : 0;
    if (const uint32_t id = Editing().AddCategory(parentID))
        SelectCategory(id);
}

void CTabLeechAdvanced::OnEditCategory()
{
    const uint32_t id = m_category->currentIndex() > 0 ? m_category->currentData().toUInt() : 0;
    if (id != 0 && Editing().EditCategory(id))
        SelectCategory(id);
}

void CTabLeechAdvanced::OnDeleteCategory()
{
    const uint32_t id = m_category->currentIndex() > 0 ? m_category->currentData().toUInt() : 0;
    if (!Editing().DeleteCategory(id))
        return;
    RefillCategoryCombo();
    // Returns to the blank entry, so m_categoryID no longer holds the deleted category and the
    // folder goes back to the general one.
    ChooseCategory(0);
}
