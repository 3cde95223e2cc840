/*
 * Collects the options that the downloads of a site leech share and lets the user manage
 * categories on the same page. The constructor fills the boxes from the settings and the store,
 * and the getters read the widgets when asked. Later category changes meet in ChooseCategory,
 * which sets the box, m_nCategoryID and the folder text together. The add, edit and delete
 * handlers change the store first, then emit their signal, refill the box and choose an entry.
 * Store and settings are held by reference, so both must outlive the page.
 */
#include "dialogs/TabLeechAdvanced.h"

#include "dialogs/ChooseAccountDialog.h"
#include "dialogs/DialogResources.h"
#include "store/DownloadStore.h"
#include "store/Settings.h"
#include "util/LanguageText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

namespace {

constexpr unsigned int kDialog = 204;
constexpr unsigned int kCaption = 167;
constexpr unsigned int kCategoryMenu = 168;
constexpr unsigned int kPriorityText = 153, kNotSetText = 152;
// In the order of the priority box: indexes 0-4 for priorities 1-5, index 5 for not set.
constexpr unsigned int kPriorityIcons[] = {208, 209, 210, 211, 212, 213};
constexpr unsigned int kCategoryIcons[] = {297, 308, 304, 310, 306};
constexpr unsigned int kAddFailedText = 454, kDeleteFailedText = 455, kNotFoundText = 456;
constexpr unsigned int kDeleteQuestionText = 252, kDeleteCaptionText = 253;
// Top-level categories are children of this id: the box fills from here, and a new category
// without a chosen parent goes here.
constexpr uint32_t kRootCategory = 1;
constexpr int kStartNow = 1, kAddOnly = 2, kSchedule = 3;
// addItem keeps the category id in Qt::UserRole, so the plain name needs a role of its own.
constexpr int kNameRole = Qt::UserRole + 1;

QString Text(unsigned int control)
{
    return CLanguageText::LoadDialog(kDialog, control);
}

// Takes an index into kCategoryIcons, not a resource id: 2 gives icon 304, while -1 or 5 gives an
// empty icon instead of reading outside the table.
QIcon CategoryIcon(int32_t icon)
{
    return icon >= 0 && icon < int32_t(std::size(kCategoryIcons)) ? dialog_resources::Icon(kCategoryIcons[icon])
                                                                   : QIcon();
}

// The built-in category names the file-type filters 1-4 stand for.
unsigned int FilterCategoryText(int filter)
{
    // The 0 is no text id; it tells SelectCategoryForFilter to choose the blank entry.
    switch (filter) {
    case 1: return 173;
    case 2: return 171;
    case 3: return 172;
    case 4: return 170;
    default: return 0;
    }
}

} // namespace

CTabLeechAdvanced::CTabLeechAdvanced(CDownloadStore &store, const CSettings &settings, QWidget *parent)
    : QWidget(parent), m_store(store), m_settings(settings), m_comment(new QLineEdit(this)),
      m_login(new QCheckBox(Text(1027), this)), m_userName(new QLineEdit(this)), m_password(new QLineEdit(this)),
      m_account(new QToolButton(this)), m_priority(new QComboBox(this)), m_connections(new QSpinBox(this)),
      m_folder(new QLineEdit(this)), m_category(new QComboBox(this)), m_menuButton(new QToolButton(this)),
      m_start(new QButtonGroup(this))
{
    auto *browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    auto *folder = new QHBoxLayout;
    folder->addWidget(m_folder, 1);
    folder->addWidget(browse);
    auto *category = new QHBoxLayout;
    category->addWidget(m_category, 1);
    category->addWidget(m_menuButton);
    auto *login = new QHBoxLayout;
    login->addWidget(m_userName);
    login->addWidget(m_password);
    login->addWidget(m_account);
    auto *numbers = new QHBoxLayout;
    numbers->addWidget(m_priority);
    numbers->addSpacing(12);
    numbers->addWidget(new QLabel(Text(1031), this));
    numbers->addWidget(m_connections);
    numbers->addStretch();
    auto *start = new QHBoxLayout;
    // The group id of each button is its start option, so StartOption can return checkedId
    // unchanged. The captions are texts 2037 to 2039.
    for (int option : {kStartNow, kAddOnly, kSchedule}) {
        auto *radio = new QRadioButton(Text(2036 + option), this);
        m_start->addButton(radio, option);
        start->addWidget(radio);
    }
    start->addStretch();
    auto *form = new QFormLayout(this);
    form->addRow(Text(1020), folder);
    form->addRow(Text(1028), category);
    form->addRow(Text(1023), m_comment);
    form->addRow(Text(1032), numbers);
    form->addRow(m_login);
    form->addRow(Text(1001), login);
    form->addRow(start);

    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(Text(1002));
    m_account->setText(Text(1004));
    m_account->setVisible(false);
    m_menuButton->setIcon(dialog_resources::Icon(kCategoryIcons[0]));
    m_menuButton->setText(QStringLiteral("..."));
    m_menuButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_connections->setRange(1, 10);
    // Clamped before the cast, so 0 becomes 1, 50 becomes 10 and a huge unsigned value cannot turn
    // negative.
    m_connections->setValue(int(std::clamp<uint32_t>(settings.GetConnection().ConcurrentConnections, 1, 10)));
    // button() returns null for an id it does not know, so settings other than 1 and 3 become 2
    // before the result is used.
    const uint32_t startSetting = settings.GetDownload().StartSetting;
    m_start->button(startSetting == kStartNow || startSetting == kSchedule ? int(startSetting) : kAddOnly)
        ->setChecked(true);
    for (int i = 0; i < 5; ++i) {
        m_priority->addItem(dialog_resources::Icon(kPriorityIcons[i]),
                            CLanguageText::Load(kPriorityText) + QStringLiteral(" %1").arg(i + 1));
    }
    m_priority->addItem(dialog_resources::Icon(kPriorityIcons[5]), CLanguageText::Load(kNotSetText));
    // The setting is the box index, one less than the number shown: 2 selects priority 3. Values
    // above 5 count as not set.
    const uint32_t priority = settings.GetDownload().DefaultPriority;
    m_priority->setCurrentIndex(priority <= 5 ? int(priority) : 5);
    m_folder->setText(settings.GetCompletion().DownloadDir);
    RefillCategoryCombo();
    // The refill leaves nothing selected; the blank entry matches m_nCategoryID, still 0, and the
    // download folder set above.
    m_category->setCurrentIndex(0);
    OnLoginCheck();

    connect(m_login, &QCheckBox::toggled, this, &CTabLeechAdvanced::OnLoginCheck);
    connect(browse, &QToolButton::clicked, this, &CTabLeechAdvanced::OnBrowse);
    connect(m_account, &QToolButton::clicked, this, &CTabLeechAdvanced::OnChooseAccount);
    // activated reports choices by the user alone, so the setCurrentIndex calls in this class do
    // not come back through this slot.
    connect(m_category, &QComboBox::activated, this, &CTabLeechAdvanced::OnCategorySelChange);
    connect(m_menuButton, &QToolButton::clicked, this, &CTabLeechAdvanced::OnCategoryMenu);
}

// The store is used later, when the button is clicked, so it must stay valid while the page is in
// use. Null hides the button again.
void CTabLeechAdvanced::SetAccounts(CAccountStore *accounts, std::function<void()> save)
{
    m_pAccounts = accounts;
    m_saveAccounts = std::move(save);
    m_account->setVisible(accounts != nullptr);
}

QString CTabLeechAdvanced::Caption() const
{
    return CLanguageText::Load(kCaption);
}

QString CTabLeechAdvanced::Comment() const
{
    return m_comment->text();
}

bool CTabLeechAdvanced::Login() const
{
    return m_login->isChecked();
}

// Gives the text even while login is off, because OnLoginCheck disables the fields without
// clearing them. Callers need Login to know whether it counts; the same goes for Password.
QString CTabLeechAdvanced::UserName() const
{
    return m_userName->text();
}

QString CTabLeechAdvanced::Password() const
{
    return m_password->text();
}

// An index of -1, nothing selected, is reported as 5, not set.
int CTabLeechAdvanced::Priority() const
{
    return m_priority->currentIndex() < 0 ? 5 : m_priority->currentIndex();
}

int CTabLeechAdvanced::Connections() const
{
    return m_connections->value();
}

QString CTabLeechAdvanced::Folder() const
{
    return m_folder->text().trimmed();
}

void CTabLeechAdvanced::SetFolder(const QString &folder)
{
    m_folder->setText(folder);
}

int CTabLeechAdvanced::StartOption() const
{
    return m_start->checkedId() < 0 ? kAddOnly : m_start->checkedId();
}

void CTabLeechAdvanced::OnLoginCheck()
{
    const bool on = m_login->isChecked();
    m_userName->setEnabled(on);
    m_password->setEnabled(on);
    m_account->setEnabled(on);
}

void CTabLeechAdvanced::OnBrowse()
{
    const QString folder = QFileDialog::getExistingDirectory(this, Text(1020), m_folder->text());
    // Cancelling the chooser gives an empty string, and the folder already entered then stays.
    if (!folder.isEmpty())
        m_folder->setText(folder);
}

void CTabLeechAdvanced::OnChooseAccount()
{
    if (!m_pAccounts)
        return;
    CChooseAccountDialog chooser(*m_pAccounts, m_saveAccounts, this);
    if (chooser.exec() != QDialog::Accepted)
        return;
    m_userName->setText(chooser.ChosenUserName());
    m_password->setText(chooser.ChosenPassword());
    m_login->setChecked(true);
}

// Walks the tree depth first, so each category is followed directly by its descendants. Two spaces
// per level show the nesting: depth 2 puts four before the name. The unindented name goes into
// kNameRole for the filter search.
void CTabLeechAdvanced::FillCategoryCombo(uint32_t nParentID, int depth)
{
    std::vector<CATEGORY> children;
    m_store.GetChildCategories(nParentID, children);
    for (const CATEGORY &category : children) {
        m_category->addItem(CategoryIcon(category.IconID), QString(depth * 2, QLatin1Char(' ')) + category.Name,
                            category.CATEGORYID);
        m_category->setItemData(m_category->count() - 1, category.Name, kNameRole);
        FillCategoryCombo(category.CATEGORYID, depth + 1);
    }
}

// Leaves m_nCategoryID and the folder text alone, so the menu handlers call ChooseCategory
// afterwards.
void CTabLeechAdvanced::RefillCategoryCombo()
{
    m_category->clear();
    m_category->addItem(QString(), 0u);
    FillCategoryCombo(kRootCategory, 0);
    // Adding to an empty combo box makes the first entry current, so the selection is cleared
    // explicitly.
    m_category->setCurrentIndex(-1);
}

// The index is a row of the box, not a category id. Rows 0 and -1 both mean no category and bring
// back the download folder. Text typed into the folder box is replaced in either case.
void CTabLeechAdvanced::ChooseCategory(int index)
{
    m_category->setCurrentIndex(index);
    m_nCategoryID = index > 0 ? m_category->itemData(index).toUInt() : 0;
    CATEGORY category;
    if (m_nCategoryID != 0 && m_store.GetCategory(m_nCategoryID, category))
        m_folder->setText(category.Dir);
    else
        m_folder->setText(m_settings.GetCompletion().DownloadDir);
}

// activated also fires when the current entry is picked again, which restores that category's
// folder after a manual change.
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
    // Starts at 1 to skip the blank entry and stops at the first match in tree order. Without a
    // match found stays -1, so nothing is selected and the category id is 0.
    for (int i = 1; i < m_category->count() && found < 0; ++i) {
        if (m_category->itemData(i, kNameRole).toString().startsWith(name, Qt::CaseInsensitive))
            found = i;
    }
    ChooseCategory(found);
}

// Row 0 is the blank entry, so editing and deleting need a row above it. The open-folder command
// falls to the default and stays disabled.
bool CTabLeechAdvanced::IsMenuCommandEnabled(unsigned int command) const
{
    const bool selected = m_category->currentIndex() > 0;
    switch (command) {
    case kCmdNewCategory: return bool(m_editCategory);
    case kCmdEditCategory: return selected && bool(m_editCategory);
    case kCmdDeleteCategory: return selected;
    default: return false;
    }
}

QMenu *CTabLeechAdvanced::BuildCategoryMenu()
{
    QMenu *menu = dialog_resources::PopupMenu(kCategoryMenu, this);
    const std::pair<unsigned int, void (CTabLeechAdvanced::*)()> commands[] = {
        {kCmdNewCategory, &CTabLeechAdvanced::OnNewCategory},
        {kCmdEditCategory, &CTabLeechAdvanced::OnEditCategory},
        {kCmdDeleteCategory, &CTabLeechAdvanced::OnDeleteCategory},
        {kCmdOpenFolder, nullptr},
    };
    for (const auto &[command, handler] : commands) {
        // Commands that the menu resource does not contain are skipped.
        QAction *action = dialog_resources::FindCommand(menu, command);
        if (!action)
            continue;
        action->setEnabled(IsMenuCommandEnabled(command));
        action->setCheckable(false);
        if (handler)
            connect(action, &QAction::triggered, this, handler);
    }
    if (!menu->actions().isEmpty())
        menu->setDefaultAction(menu->actions().first());
    return menu;
}

void CTabLeechAdvanced::OnCategoryMenu()
{
    QMenu *menu = BuildCategoryMenu();
    menu->exec(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
    // exec returns once the menu has closed; a new menu is built for each click, so this one must
    // be released.
    menu->deleteLater();
}

void CTabLeechAdvanced::OnNewCategory()
{
    if (!m_editCategory)
        return;
    CATEGORY category;
    CATEGORY parent;
    // The selected category becomes the parent and lends its folder and icon as starting values,
    // which the editor may change. With the blank entry selected parentID is 0, and the store gets
    // the root id 1 instead.
    const uint32_t parentID = m_category->currentIndex() > 0 ? m_category->currentData().toUInt() : 0;
    if (parentID != 0 && m_store.GetCategory(parentID, parent)) {
        category.Dir = parent.Dir;
        category.IconID = parent.IconID;
    }
    if (!m_editCategory(category, false))
        return;
    uint32_t newID = 0;
    const uint32_t storeParent = parentID != 0 ? parentID : kRootCategory;
    if (!m_store.AddCategory(storeParent, newID, category.Name, category.Dir, category.IconID,
                             category.FileExt.join(QLatin1Char(' ')))) {
        QMessageBox::warning(this, QString(), CLanguageText::Load(kAddFailedText));
        return;
    }
    emit CategoryAdded(storeParent, newID);
    RefillCategoryCombo();
    // The refill has renumbered the rows, so the new entry is found by its id; findData gives -1
    // if it is absent.
    ChooseCategory(m_category->findData(newID));
}

void CTabLeechAdvanced::OnEditCategory()
{
    CATEGORY category;
    // The slot is public, so it repeats the checks that the menu's enabled state already makes.
    if (!m_editCategory || m_category->currentIndex() <= 0
        || !m_store.GetCategory(m_category->currentData().toUInt(), category))
        return;
    if (!m_editCategory(category, true))
        return;
    m_store.UpdateCategory(category.CATEGORYID, category.Name, category.Dir, category.IconID,
                           category.FileExt.join(QLatin1Char(' ')));
    emit CategoryEdited(category.CATEGORYID);
    RefillCategoryCombo();
    ChooseCategory(m_category->findData(category.CATEGORYID));
}

void CTabLeechAdvanced::OnDeleteCategory()
{
    CATEGORY category;
    if (m_category->currentIndex() <= 0 || !m_store.GetCategory(m_category->currentData().toUInt(), category)) {
        QMessageBox::warning(this, QString(), CLanguageText::Load(kNotFoundText));
        return;
    }
    const QString question = CLanguageText::Load(kDeleteQuestionText).replace(QStringLiteral("%s"), category.Name);
    if (QMessageBox::question(this, CLanguageText::Load(kDeleteCaptionText), question,
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    if (!m_store.DeleteCategory(category.CATEGORYID)) {
        QMessageBox::warning(this, QString(), CLanguageText::Load(kDeleteFailedText));
        return;
    }
    emit CategoryDeleted(category.CATEGORYID);
    RefillCategoryCombo();
    // The deleted id must not stay in m_nCategoryID; choosing the blank entry resets it and the
    // folder.
    ChooseCategory(0);
}
