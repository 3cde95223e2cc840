/*
 * Lets the user compose a toolbar from commands grouped by menu. Picking a group fills the command
 * list, and adding, removing or moving works directly on the items of the button list. Those items
 * are the only record of the edited toolbar: each carries its command id under Qt::UserRole, and
 * Buttons() reads the ids back in row order. Changes of the current row lead to UpdateButtons,
 * which keeps the push buttons in step with what is possible. Nothing outside the dialog changes
 * until the caller takes the result.
 */
#include "dialogs/CustomizeToolbarDialog.h"
#include "dialogs/common/DialogTexts.h"

#include "dialogs/common/LanguagePictures.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// These ids select texts of the dialog through Text; id 0 is used for the window title.
enum : unsigned int {
    kOk = 1,
    kCancel = 2,
    kCategories = 1001,
    kCommands = 1002,
    kToolbarButtons = 1003,
    kAdd = 1004,
    kRemove = 1005,
    kUp = 1006,
    kDown = 1007,
    kAddSeparator = 1008,
    kReset = 1009,
    kTextBelow = 1010,
    kSeparator = 1011,
};

constexpr CDialogTexts Text {CCustomizeToolbarDialog::kDialogID};

// Menu texts mark their access key with an ampersand, which a list would show literally: "&File"
// becomes "File".
QString WithoutAccessKey(QString text)
{
    return text.remove(QLatin1Char('&'));
}

} // namespace

// The lists are filled only after the signals are connected, because selecting the first group
// relies on currentRowChanged to load its commands. Both callbacks are called without a check, so
// they must hold a function whenever there are commands to show.
CCustomizeToolbarDialog::CCustomizeToolbarDialog(const QList<TOOLBAR_COMMAND_GROUP> &groups,
                                                 const QList<int> &buttons, const QList<int> &defaultButtons,
                                                 bool bTextBelowIcons, TextOf textOf, IconOf iconOf,
                                                 QWidget *parent)
    : QDialog(parent)
    , m_groups(groups)
    , m_defaultButtons(defaultButtons)
    , m_textOf(std::move(textOf))
    , m_iconOf(std::move(iconOf))
{
    setWindowTitle(Text(0));
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(Text(kCategories), this), 0, 0);
    grid->addWidget(new QLabel(Text(kCommands), this), 0, 1);
    grid->addWidget(new QLabel(Text(kToolbarButtons), this), 0, 3);
    m_groupList = new QListWidget(this);
    for (const TOOLBAR_COMMAND_GROUP &group : m_groups)
        m_groupList->addItem(WithoutAccessKey(group.strTitle));
    m_commands = new QListWidget(this);
    m_buttons = new QListWidget(this);
    for (QListWidget *list : {m_commands, m_buttons}) {
        list->setIconSize(QSize(16, 16));
        list->setMinimumWidth(200);
    }
    m_groupList->setMaximumWidth(160);
    grid->addWidget(m_groupList, 1, 0);
    grid->addWidget(m_commands, 1, 1);
    auto *middle = new QVBoxLayout;
    m_add = new QPushButton(Text(kAdd), this);
    m_remove = new QPushButton(Text(kRemove), this);
    auto *separator = new QPushButton(Text(kAddSeparator), this);
    m_up = new QPushButton(Text(kUp), this);
    m_down = new QPushButton(Text(kDown), this);
    auto *reset = new QPushButton(Text(kReset), this);
    for (QPushButton *button : {m_add, m_remove, separator, m_up, m_down, reset}) {
        // Push buttons in a dialog are auto-default unless told otherwise; with focus on one of
        // these, Enter would press it instead of OK.
        button->setAutoDefault(false);
        middle->addWidget(button);
    }
    middle->addStretch(1);
    grid->addLayout(middle, 1, 2);
    grid->addWidget(m_buttons, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    outer->addLayout(grid, 1);
    m_textBelow = new QCheckBox(Text(kTextBelow), this);
    m_textBelow->setChecked(bTextBelowIcons);
    outer->addWidget(m_textBelow);
    auto *box = new QDialogButtonBox(this);
    box->addButton(Text(kOk), QDialogButtonBox::AcceptRole)->setDefault(true);
    box->addButton(Text(kCancel), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(box);

    connect(m_groupList, &QListWidget::currentRowChanged, this, &CCustomizeToolbarDialog::SelectGroup);
    // The button can be clicked only for a current command, but the pointer is still tested; a
    // double click brings its item along.
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem *item = m_commands->currentItem())
            AddCommand(item->data(Qt::UserRole).toInt());
    });
    connect(m_commands, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { AddCommand(item->data(Qt::UserRole).toInt()); });
    connect(m_remove, &QPushButton::clicked, this, &CCustomizeToolbarDialog::RemoveSelected);
    connect(separator, &QPushButton::clicked, this, &CCustomizeToolbarDialog::AddSeparator);
    connect(m_up, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(reset, &QPushButton::clicked, this, &CCustomizeToolbarDialog::Reset);
    connect(m_commands, &QListWidget::currentRowChanged, this, &CCustomizeToolbarDialog::UpdateButtons);
    connect(m_buttons, &QListWidget::currentRowChanged, this, &CCustomizeToolbarDialog::UpdateButtons);

    FillButtons(buttons);
    if (!m_groups.isEmpty())
        m_groupList->setCurrentRow(0);
    UpdateButtons();
    resize(760, 440);
}

// Clearing comes first, so an index outside the groups, such as -1 for no selection, leaves an
// empty command list.
void CCustomizeToolbarDialog::SelectGroup(int nGroup)
{
    m_commands->clear();
    if (nGroup < 0 || nGroup >= m_groups.size())
        return;
    for (int command : m_groups[nGroup].commands) {
        auto *item = new QListWidgetItem(m_iconOf(command), WithoutAccessKey(m_textOf(command)), m_commands);
        item->setData(Qt::UserRole, command);
    }
    // Needed when the call did not come from the group list itself. Moving the row emits
    // currentRowChanged and enters this method again, but then the rows are equal and it goes no
    // deeper.
    if (m_groupList->currentRow() != nGroup)
        m_groupList->setCurrentRow(nGroup);
    UpdateButtons();
}

// The item is created without a list, so the caller owns it until it inserts it. Command 0 gets
// the separator text and no icon, and the callbacks are not asked about it.
QListWidgetItem *CCustomizeToolbarDialog::MakeButtonItem(int nCommand) const
{
    auto *item = nCommand == 0
        ? new QListWidgetItem(Text(kSeparator))
        : new QListWidgetItem(m_iconOf(nCommand), WithoutAccessKey(m_textOf(nCommand)));
    item->setData(Qt::UserRole, nCommand);
    return item;
}

void CCustomizeToolbarDialog::AddCommand(int nCommand)
{
    // A command shows once on the toolbar: adding it again only selects it.
    for (int row = 0; row < m_buttons->count(); ++row) {
        if (m_buttons->item(row)->data(Qt::UserRole).toInt() == nCommand) {
            m_buttons->setCurrentRow(row);
            return;
        }
    }
    // The new button goes right behind the selected one, or to the end when none is selected. With
    // five buttons and row 1 selected it lands at row 2; without a selection at row 5.
    const int at = m_buttons->currentRow() < 0 ? m_buttons->count() : m_buttons->currentRow() + 1;
    m_buttons->insertItem(at, MakeButtonItem(nCommand));
    m_buttons->setCurrentRow(at);
}

// Separators may repeat, so this skips the duplicate search of AddCommand, which would just select
// an existing one. The new separator becomes current, and the next addition follows it.
void CCustomizeToolbarDialog::AddSeparator()
{
    const int at = m_buttons->currentRow() < 0 ? m_buttons->count() : m_buttons->currentRow() + 1;
    m_buttons->insertItem(at, MakeButtonItem(0));
    m_buttons->setCurrentRow(at);
}

void CCustomizeToolbarDialog::RemoveSelected()
{
    const int row = m_buttons->currentRow();
    if (row < 0)
        return;
    // takeItem hands ownership back to the caller, so the item must be deleted here.
    delete m_buttons->takeItem(row);
    // The selection stays at the same row, or moves to the new last one: removing row 3 of four
    // leaves three, and min(3, 2) selects row 2. Removing the only button gives -1, which means no
    // selection.
    m_buttons->setCurrentRow(qMin(row, m_buttons->count() - 1));
    // setCurrentRow emits nothing if that row is already current, yet the count has changed, and
    // whether Down is possible depends on it.
    UpdateButtons();
}

void CCustomizeToolbarDialog::MoveSelected(int nBy)
{
    const int row = m_buttons->currentRow();
    const int to = row + nBy;
    // The test of row is not covered by the range test: with nothing selected, -1 + 1 gives 0,
    // which looks like a valid target.
    if (row < 0 || to < 0 || to >= m_buttons->count())
        return;
    // The target needs no correction for the removed row. Moving A in A, B, C down by one leaves
    // B, C, and inserting at 1 gives B, A, C.
    QListWidgetItem *item = m_buttons->takeItem(row);
    m_buttons->insertItem(to, item);
    m_buttons->setCurrentRow(to);
}

// Returns to the default buttons and switches captions on, whatever the dialog was opened with.
// Cancel still discards this like any other edit.
void CCustomizeToolbarDialog::Reset()
{
    FillButtons(m_defaultButtons);
    m_textBelow->setChecked(true);
}

// Replaces the whole list; clear deletes the old items. The ids are taken as given, in order and
// without a search for duplicates.
void CCustomizeToolbarDialog::FillButtons(const QList<int> &buttons)
{
    m_buttons->clear();
    for (int command : buttons)
        m_buttons->addItem(MakeButtonItem(command));
    UpdateButtons();
}

void CCustomizeToolbarDialog::UpdateButtons()
{
    const int row = m_buttons->currentRow();
    m_add->setEnabled(m_commands->currentItem() != nullptr);
    m_remove->setEnabled(row >= 0);
    m_up->setEnabled(row > 0);
    // Without the first test, row -1 would pass the second one in a list that has buttons. With a
    // single button both Up and Down are off.
    m_down->setEnabled(row >= 0 && row < m_buttons->count() - 1);
}

// Reads the ids from the items, so separators come back as 0 and the result has the form the
// constructor accepts.
QList<int> CCustomizeToolbarDialog::Buttons() const
{
    QList<int> buttons;
    for (int row = 0; row < m_buttons->count(); ++row)
        buttons << m_buttons->item(row)->data(Qt::UserRole).toInt();
    return buttons;
}

bool CCustomizeToolbarDialog::TextBelowIcons() const
{
    return m_textBelow->isChecked();
}
