/*
 * Collects the address template, range, comment and category of a batch and reports changes
 * through two signals. Edits of the template, mode or range end in RowsChanged, after which
 * UrlTemplate() and Range() give the new state. Category choices end in FolderChosen, with the
 * category's folder or the download folder. The category box is a copy of the store's tree: the
 * menu commands work on the store through CCategoryEditing, and after a change the box is
 * refilled, which drops its selection.
 */
#include "dialogs/adding/TabURLSettings.h"
#include "dialogs/common/DialogTexts.h"
#include "dialogs/common/LanguagePictures.h"

#include "dialogs/batch/BatchCounterEdit.h"
#include "dialogs/categories/CategoryEditing.h"
#include "dialogs/common/DialogResources.h"
#include "store/DownloadStore.h"
#include "store/Settings.h"
#include "util/LanguageText.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>

namespace {

constexpr unsigned int kDialog = 182;
constexpr unsigned int kCaption = 179;
// A category's IconID is the index into this table, so the order of the entries matters.
constexpr unsigned int kCategoryIcons[] = {297, 308, 304, 310, 306};
constexpr unsigned int kRootCategory = 1;

constexpr CDialogTexts Text {kDialog};

} // namespace

CTabURLSettings::CTabURLSettings(CDownloadStore &store, CSettings &settings, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_settings(settings)
    , m_template(new QLineEdit(this))
    , m_comment(new QLineEdit(this))
    , m_numbers(new QRadioButton(Text(1144), this))
    , m_letters(new QRadioButton(Text(1145), this))
    , m_start(new CBatchCounterEdit(this))
    , m_end(new CBatchCounterEdit(this))
    , m_category(new QComboBox(this))
    , m_menuButton(new QToolButton(this))
{
    auto *range = new QHBoxLayout;
    range->addWidget(m_numbers);
    range->addWidget(m_letters);
    range->addSpacing(12);
    range->addWidget(new QLabel(Text(1146), this));
    range->addWidget(m_start);
    range->addWidget(new QLabel(Text(1148), this));
    range->addWidget(m_end);
    range->addStretch();
    auto *category = new QHBoxLayout;
    category->addWidget(m_category, 1);
    category->addWidget(m_menuButton);
    auto *form = new QFormLayout(this);
    form->addRow(Text(1018), m_template);
    form->addRow(QString(), range);
    form->addRow(Text(1023), m_comment);
    form->addRow(Text(1028), category);

    m_template->setPlaceholderText(QStringLiteral("https://example.com/file###.zip"));
    m_menuButton->setIcon(LanguageIcon(kCategoryIcons[0]));
    m_menuButton->setText(QStringLiteral("..."));
    m_numbers->setChecked(true);
    // setChecked emits no clicked, so the counters are set up by this call. It and the category
    // fill run before the connections, so building the page triggers none of its own handlers.
    OnNumbers();
    RefillCategoryCombo();
    m_category->setCurrentIndex(0);

    // textChanged also fires when code sets the text, so a template put in through TemplateEdit()
    // announces RowsChanged like a typed one.
    connect(m_template, &QLineEdit::textChanged, this, &CTabURLSettings::RowsChanged);
    connect(m_numbers, &QRadioButton::clicked, this, &CTabURLSettings::OnNumbers);
    connect(m_letters, &QRadioButton::clicked, this, &CTabURLSettings::OnLetters);
    connect(m_start, &CBatchCounterEdit::Changed, this, &CTabURLSettings::OnStartChange);
    connect(m_end, &CBatchCounterEdit::Changed, this, &CTabURLSettings::OnEndChange);
    // activated fires on the user's choice only. Selections made by code do not reach
    // OnCategorySelChange, which is why SelectCategory and OnDeleteCategory emit FolderChosen
    // themselves.
    connect(m_category, &QComboBox::activated, this, &CTabURLSettings::OnCategorySelChange);
    connect(m_menuButton, &QToolButton::clicked, this, &CTabURLSettings::OnCategoryMenu);
}

QString CTabURLSettings::Caption() const
{
    return CLanguageText::Load(kCaption);
}

QString CTabURLSettings::UrlTemplate() const
{
    return m_template->text();
}

QString CTabURLSettings::Comment() const
{
    return m_comment->text();
}

CBatchModel::RANGE CTabURLSettings::Range() const
{
    return {m_numbers->isChecked() ? CBatchModel::COUNT_NUMBERS : CBatchModel::COUNT_LETTERS, m_start->Text(),
            m_end->Text()};
}

uint32_t CTabURLSettings::CategoryID() const
{
    // No selection, the state RefillCategoryCombo leaves, counts as the blank entry.
    return m_category->currentIndex() < 0 ? 0 : m_category->currentData().toUInt();
}

void CTabURLSettings::OnNumbers()
{
    for (CBatchCounterEdit *edit : {m_start, m_end}) {
        edit->SetMode(CBatchModel::COUNT_NUMBERS);
        edit->SetText(QStringLiteral("1"));
    }
    emit RowsChanged();
}

void CTabURLSettings::OnLetters()
{
    for (CBatchCounterEdit *edit : {m_start, m_end}) {
        edit->SetMode(CBatchModel::COUNT_LETTERS);
        edit->SetText(QStringLiteral("a"));
    }
    emit RowsChanged();
}

// The range stays ordered: a start past the end takes the end along.
void CTabURLSettings::OnStartChange()
{
    // With a range of 3 to 9, a start of 12 gives 12 to 12. The two are then equal, so the
    // opposite check in OnEndChange has nothing left to move.
    if (m_end->Value() < m_start->Value())
        m_end->SetText(m_start->Text());
    emit RowsChanged();
}

void CTabURLSettings::OnEndChange()
{
    // The mirror case: with 5 to 9, an end of 2 gives 2 to 2.
    if (m_end->Value() < m_start->Value())
        m_start->SetText(m_end->Text());
    emit RowsChanged();
}

// Adds each child followed at once by its own subtree, so a parent stands above its children.
// Depth only sets the indent: none for top categories, two spaces for their children, four below
// those. The recursion stops at categories without children, so the store's parent links must not
// form a loop.
void CTabURLSettings::FillCategoryCombo(uint32_t nParentID, int depth)
{
    std::vector<CATEGORY> children;
    m_store.GetChildCategories(nParentID, children);
    for (const CATEGORY &category : children) {
        // An IconID outside 0 to 4 gets an empty icon instead of reading past the table.
        const int icon = category.IconID;
        const QIcon picture =
            icon >= 0 && icon < int(std::size(kCategoryIcons)) ? LanguageIcon(kCategoryIcons[icon]) : QIcon();
        m_category->addItem(picture, QString(depth * 2, QLatin1Char(' ')) + category.Name,
                            category.CATEGORYID);
        FillCategoryCombo(category.CATEGORYID, depth + 1);
    }
}

void CTabURLSettings::RefillCategoryCombo()
{
    m_category->clear();
    m_category->addItem(QString(), 0u);
    FillCategoryCombo(kRootCategory);
    // A combo box selects the first item added to it; this clears that, so a caller that wants a
    // selection makes it after the refill.
    m_category->setCurrentIndex(-1);
}

void CTabURLSettings::OnCategorySelChange()
{
    const uint32_t id = CategoryID();
    CATEGORY category;
    // An id the store cannot find falls back to the download folder, as the blank entry does.
    if (id != 0 && m_store.GetCategory(id, category))
        emit FolderChosen(category.Dir);
    else
        emit FolderChosen(m_settings.GetCompletion().DownloadDir);
}

void CTabURLSettings::OnCategoryMenu()
{
    CCategoryEditing::RunPageMenu(this, m_menuButton, CategoryID() != 0,
                                  {[this] { OnAddCategory(); }, [this] { OnEditCategory(); },
                                   [this] { OnDeleteCategory(); }});
}

CCategoryEditing CTabURLSettings::Editing()
{
    // Made anew for each command; the lambda reads the download folder when it is called, so a
    // changed setting is picked up.
    return CCategoryEditing(
        m_store, [this] { return m_settings.GetCompletion().DownloadDir; }, this);
}

// The category just added or edited is chosen by its id, so a name that
// begins another's ("Video", "Videos") never picks the other one.
void CTabURLSettings::SelectCategory(uint32_t nCatID)
{
    RefillCategoryCombo();
    m_category->setCurrentIndex(m_category->findData(nCatID));
    CATEGORY category;
    if (m_store.GetCategory(nCatID, category))
        emit FolderChosen(category.Dir);
}

void CTabURLSettings::OnAddCategory()
{
    // An id of 0 means nothing was added; box and folder then stay as they were.
    if (const uint32_t id = Editing().AddCategory(CategoryID()))
        SelectCategory(id);
}

void CTabURLSettings::OnEditCategory()
{
    const uint32_t id = CategoryID();
    if (id != 0 && Editing().EditCategory(id))
        SelectCategory(id);
}

void CTabURLSettings::OnDeleteCategory()
{
    if (!Editing().DeleteCategory(CategoryID()))
        return;
    // The chosen category is the one deleted, so nothing is selected afterwards and the folder
    // goes back to the download folder.
    RefillCategoryCombo();
    emit FolderChosen(m_settings.GetCompletion().DownloadDir);
}
