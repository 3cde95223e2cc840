/*
 * Shows a list of addresses with check boxes and returns the checked ones, along with a choice of
 * how they start. Input arrives either as text to split or as a ready list; both become rows that
 * replace the model's contents. The view toggles rows through the model, so the model is the
 * single place that knows what is checked. On OK, accept gathers the checked addresses and writes
 * the two options back to the settings; Cancel does neither.
 */
#include "dialogs/adding/MultiURLDialog.h"
#include "dialogs/common/DialogTexts.h"

#include "store/Settings.h"
#include "util/LanguageText.h"

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr unsigned int kDialog = 185;
constexpr unsigned int kNameHeader = 220, kUrlHeader = 221;
constexpr unsigned int kHeadingFontText = 283;
constexpr int kStartNow = 1, kAddOnly = 2, kSchedule = 3;

constexpr CDialogTexts Text {kDialog};

// The name is the text after the last '/', "index.html" when that is empty.
MULTI_URL_ROW RowFor(QStringView piece)
{
    MULTI_URL_ROW row;
    row.strURL = piece.toString();
    const qsizetype slash = piece.lastIndexOf(QLatin1Char('/'));
    // For "site/a/b.zip" the last slash is at 6, so the name is "b.zip". "site/a/" leaves an empty
    // name, and text without a slash is used whole.
    row.strName = slash < 0 ? row.strURL : piece.mid(slash + 1).toString();
    if (row.strName.isEmpty())
        row.strName = QStringLiteral("index.html");
    return row;
}

} // namespace

// The rows of the dialog: name, address and check box, kept in one vector so
// a pasted list of any length costs one row object each, not two widgets.
class CMultiURLListModel : public QAbstractTableModel
{
public:
    explicit CMultiURLListModel(QObject *parent)
        : QAbstractTableModel(parent)
    {
    }

    void SetRows(std::vector<MULTI_URL_ROW> rows)
    {
        // The reset pair tells the view to discard its old indexes; swapping the rows outside it
        // would leave the view working from a stale row count.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const std::vector<MULTI_URL_ROW> &Rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // A valid parent means the children of a cell are being asked for, and a table has none.
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : 2;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The cast turns a negative row into a very large number, so one comparison covers both
        // ends of the range.
        if (!index.isValid() || size_t(index.row()) >= m_rows.size())
            return QVariant();
        const MULTI_URL_ROW &row = m_rows[size_t(index.row())];
        if (role == Qt::DisplayRole)
            return index.column() == 0 ? row.strName : row.strURL;
        // Returning a check state is what makes the view draw a box, so only the name column does
        // it.
        if (role == Qt::CheckStateRole && index.column() == 0)
            return row.bChecked ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::CheckStateRole || !index.isValid() || size_t(index.row()) >= m_rows.size())
            return false;
        // Anything but fully checked, a partial state included, counts as unchecked.
        m_rows[size_t(index.row())].bChecked = value.toInt() == Qt::Checked;
        // Needed for the view to repaint the box, also when SetChecked made the change from code.
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        // Without this flag the box would be drawn but would not react to clicks.
        return index.column() == 0 ? flags | Qt::ItemIsUserCheckable : flags;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QVariant();
        return CLanguageText::Load(section == 0 ? kNameHeader : kUrlHeader);
    }

private:
    std::vector<MULTI_URL_ROW> m_rows;
};

CMultiURLDialog::CMultiURLDialog(CSettings &settings, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_model(new CMultiURLListModel(this))
    , m_list(new QTableView(this))
    , m_customize(new QCheckBox(Text(1027), this))
    , m_start(new QButtonGroup(this))
{
    setWindowTitle(Text(0));
    auto *heading = new QLabel(Text(1126), this);
    QFont font(CLanguageText::Load(kHeadingFontText), 10);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    auto *intro = new QLabel(Text(1125), this);
    intro->setWordWrap(true);

    m_list->setModel(m_model);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // This stops text editing only; clicks on the check box still reach setData through the item
    // delegate.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setWordWrap(false);
    m_list->horizontalHeader()->setSectionsMovable(true);
    m_list->setColumnWidth(0, 95 * 2);
    m_list->horizontalHeader()->setStretchLastSection(true);

    auto *start = new QHBoxLayout;
    for (int option : {kStartNow, kAddOnly, kSchedule}) {
        auto *radio = new QRadioButton(Text(2036 + option), this);
        // The ids are the option values themselves, which both the preselection below and
        // StartOption rely on.
        m_start->addButton(radio, option);
        start->addWidget(radio);
    }
    start->addStretch();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Text(1));
    buttons->button(QDialogButtonBox::Cancel)->setText(Text(2));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(intro);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_customize);
    layout->addLayout(start);
    layout->addWidget(buttons);
    resize(640, 420);

    m_customize->setChecked(settings.GetGeneral().CustomizeEntry != 0);
    const uint32_t startSetting = settings.GetDownload().StartSetting;
    // The button is used without a null test because the loop above has added all three ids. Any
    // setting other than "start now" or "schedule" selects "add only".
    m_start->button(startSetting == kStartNow || startSetting == kSchedule ? int(startSetting) : kAddOnly)
        ->setChecked(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CMultiURLDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CMultiURLDialog::reject);
}

CMultiURLDialog::~CMultiURLDialog() = default;

std::vector<MULTI_URL_ROW> CMultiURLDialog::SplitInput(const QString &text)
{
    std::vector<MULTI_URL_ROW> rows;
    // Each semicolon, carriage return and line feed separates, and empty pieces are skipped, so
    // "a;b\r\n\r\nc" gives a, b and c. Blanks around a piece are kept, and an address that
    // contains a semicolon is split there.
    static const QRegularExpression separators(QStringLiteral("[;\\r\\n]"));
    for (const QStringView piece : QStringView(text).split(separators, Qt::SkipEmptyParts)) {
        // A piece of exactly the maximum length still passes; a longer one is left out without
        // notice. The pieces are views into the input text, and RowFor copies them, so the rows
        // can outlive it.
        if (piece.size() <= kMaxPieceLength)
            rows.push_back(RowFor(piece));
    }
    return rows;
}

void CMultiURLDialog::SetInputText(const QString &text)
{
    m_model->SetRows(SplitInput(text));
}

// Takes each string as one address, with neither splitting nor the length limit of SplitInput, so
// semicolons inside an address survive.
void CMultiURLDialog::SetInputURLs(const QStringList &urls)
{
    std::vector<MULTI_URL_ROW> rows;
    rows.reserve(size_t(urls.size()));
    for (const QString &url : urls)
        rows.push_back(RowFor(url));
    m_model->SetRows(std::move(rows));
}

void CMultiURLDialog::SetChecked(int row, bool checked)
{
    // A row outside the list yields an invalid index, which setData turns away without changing
    // anything.
    m_model->setData(m_model->index(row, 0), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

int CMultiURLDialog::RowCount() const
{
    return m_model->rowCount();
}

bool CMultiURLDialog::CustomizeEntry() const
{
    return m_customize->isChecked();
}

int CMultiURLDialog::StartOption() const
{
    return m_start->checkedId() < 0 ? kAddOnly : m_start->checkedId();
}

void CMultiURLDialog::accept()
{
    // Rebuilt from scratch, so the result holds just the rows checked at this moment, in list
    // order.
    m_chosen.clear();
    for (const MULTI_URL_ROW &row : m_model->Rows()) {
        if (row.bChecked)
            m_chosen << row.strURL;
    }
    // Each option group is read whole, changed in one field and set again, which carries its other
    // fields over unchanged.
    GENERAL_OPTIONS general = m_settings.GetGeneral();
    general.CustomizeEntry = CustomizeEntry() ? 1 : 0;
    m_settings.SetGeneral(general);
    DOWNLOAD_OPTIONS download = m_settings.GetDownload();
    download.StartSetting = uint32_t(StartOption());
    m_settings.SetDownload(download);
    m_settings.Save();
    // Comes last because it closes the dialog and signals acceptance; by then the chosen addresses
    // and the settings must be in place.
    QDialog::accept();
}
