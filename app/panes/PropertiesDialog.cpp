/*
 * Keeps a form for one download in step with the store and sends the user's edits back through the
 * document. HandleNotice compares store notices with m_shownID and posts messages, which event()
 * turns into Refresh, EnableByStatus or OnClear; a selection notice is handled on the spot by
 * OnSelection. Refresh copies the stored download into the controls. In the other direction,
 * control signals and combo messages lead to the Apply methods, which load the shown id afresh and
 * change nothing in the document when it is 0.
 */
#include "app/panes/PropertiesDialog.h"
#include "dialogs/common/DialogTexts.h"

#include "core/PaneMessages.h"
#include "core/PostedMessage.h"
#include "core/PropertiesRules.h"
#include "core/QNDownloadDoc.h"
#include "dialogs/common/LanguagePictures.h"
#include "dialogs/common/ProgressBar.h"
#include "dialogs/common/QNComboBox.h"
#include "dialogs/common/SkinColors.h"
#include "util/LanguageText.h"
#include "util/ResourceIds.h"
#include "util/TextFormat.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr unsigned int kCategoryIcons[] = {297, 308, 304, 310, 306};
constexpr unsigned int kPriorityIcons[] = {208, 209, 210, 211, 212, 213};
// Both the last row of the priority combo and the value that means no priority; values 0 to 4 are
// shown as 1 to 5.
constexpr int kPriorityNotSet = 5;

// Labels of the value rows (dialog texts by control id).
enum : int {
    IDS_ADDRESS = 1098,
    IDS_FILE_NAME = 1100,
    IDS_CATEGORY = 1104,
    IDS_PRIORITY = 1103,
    IDS_CONNECTIONS = 1102,
    IDS_JOB_CONNECTIONS = 1105,
    IDS_STATUS = 1110,
    IDS_BYTES = 1021,
    IDS_TIME_LEFT = 1111,
    IDS_ELAPSED = 1112,
    IDS_STARTED = 1113,
    IDS_COMPLETED = 1114,
    IDS_PROGRESS = 1136,
};
// Value controls.
enum : int {
    IDC_MESSAGE = 1107,
    IDC_ADDRESS = 1018,
    IDC_FILE_NAME = 1019,
    IDC_CONNECTIONS = 1031,
    IDC_REMARK = 1193,
    IDC_STATUS = 1115,
    IDC_BYTES = 1116,
    IDC_TIME_LEFT = 1117,
    IDC_ELAPSED = 1118,
    IDC_START_DATE = 1119,
    IDC_COMPLETE_DATE = 1120,
    IDC_JOB_CONNECTIONS = 1135,
};

// Formats seconds since 1970 as local time; zero and negative values count as no date and give a
// dash.
QString FormatDate(int64_t nTime)
{
    if (nTime <= 0)
        return QStringLiteral("-");
    return QDateTime::fromSecsSinceEpoch(nTime).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

// Sets a text only when it differs, so a cursor or selection survives.
void SetTextIfChanged(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace

CPropertiesDialog::CPropertiesDialog(CQNDownloadDoc &doc, CQNObservable *pSelection, QWidget *parent)
    : QWidget(parent)
    , m_doc(doc)
    , m_selection(pSelection)
{
    // The controls are built and filled before the pane attaches, because a notice may arrive from
    // then on and its handling uses them without null checks.
    BuildControls();
    RefreshSkinBrush();
    FillCategoryCombo();
    ShowMessage(text_ids::kTextNoDownloadIsSelected);
    m_doc.Store().Attach(this);
    if (m_selection)
        m_selection->Attach(this);
}

CPropertiesDialog::~CPropertiesDialog()
{
    if (m_selection)
        m_selection->Detach(this);
    m_doc.Store().Detach(this);
}

void CPropertiesDialog::BuildControls()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    m_message = new QLabel(this);
    m_message->setAlignment(Qt::AlignCenter);
    outer->addWidget(m_message);

    auto *box = new QWidget(this);
    // The whole table sits in this one widget, so ShowDetails swaps it for the message by hiding a
    // single entry.
    m_details.push_back(box);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    m_address = new QLineEdit(box);
    m_address->setReadOnly(true);
    grid->addWidget(Label(IDS_ADDRESS, box), 0, 0);
    grid->addWidget(m_address, 0, 1, 1, 3);
    m_fileName = new QLineEdit(box);
    grid->addWidget(Label(IDS_FILE_NAME, box), 1, 0);
    grid->addWidget(m_fileName, 1, 1, 1, 3);

    // Created on the pane, but adding them to the grid moves them into box, so they are hidden
    // together with the other details.
    m_category = new CQNComboBox(IDC_CATEGORY, this);
    m_priority = new CQNComboBox(IDC_PRIORITY, this);
    m_category->SetNotifyTarget(this);
    m_priority->SetNotifyTarget(this);
    grid->addWidget(Label(IDS_CATEGORY, box), 2, 0);
    grid->addWidget(m_category, 2, 1);
    grid->addWidget(Label(IDS_PRIORITY, box), 2, 2);
    grid->addWidget(m_priority, 2, 3);
    // The rows are added empty first, since FillPriorityTexts only changes the text of existing
    // rows; that lets ReloadTexts call it again without losing the icons or the selected row.
    for (int i = 0; i <= kPriorityNotSet; ++i)
        m_priority->addItem(QString(), i);
    FillPriorityTexts();
    for (int i = 0; i <= kPriorityNotSet; ++i)
        m_priority->SetItemIcon(i, LanguageIcon(kPriorityIcons[i]));
    m_priority->setCurrentIndex(kPriorityNotSet);

    auto *connections = new QWidget(box);
    auto *spinRow = new QHBoxLayout(connections);
    spinRow->setContentsMargins(0, 0, 0, 0);
    spinRow->setSpacing(0);
    m_connections = new QLineEdit(connections);
    // Limits typing to whole numbers up to 99; whether a number is accepted is decided by
    // ParseConnectionCount in ApplyConnections.
    m_connections->setValidator(new QIntValidator(0, 99, m_connections));
    m_connections->setMaximumWidth(48);
    m_spinUp = new QToolButton(connections);
    m_spinUp->setArrowType(Qt::UpArrow);
    m_spinDown = new QToolButton(connections);
    m_spinDown->setArrowType(Qt::DownArrow);
    spinRow->addWidget(m_connections);
    spinRow->addWidget(m_spinUp);
    spinRow->addWidget(m_spinDown);
    spinRow->addStretch(1);
    grid->addWidget(Label(IDS_CONNECTIONS, box), 3, 0);
    grid->addWidget(connections, 3, 1);
    grid->addWidget(Label(IDS_JOB_CONNECTIONS, box), 3, 2);

    // Entered in m_values by hand, as AddValue does for the other values, so that ValueLabel finds
    // it.
    m_values.emplace_back(IDC_JOB_CONNECTIONS, new QLabel(box));
    m_values.back().second->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    grid->addWidget(m_values.back().second, 3, 3);
    AddValue(grid, 4, 0, IDS_STATUS, IDC_STATUS);
    AddValue(grid, 5, 0, IDS_BYTES, IDC_BYTES);
    AddValue(grid, 6, 0, IDS_TIME_LEFT, IDC_TIME_LEFT);
    AddValue(grid, 4, 2, IDS_ELAPSED, IDC_ELAPSED);
    AddValue(grid, 5, 2, IDS_STARTED, IDC_START_DATE);
    AddValue(grid, 6, 2, IDS_COMPLETED, IDC_COMPLETE_DATE);
    m_progress = new CQNProgressBar(box);
    m_progress->setMinimumHeight(18);
    grid->addWidget(Label(IDS_PROGRESS, box), 7, 0);
    grid->addWidget(m_progress, 7, 1, 1, 3);
    m_remark = new QLabel(box);
    m_remark->setWordWrap(true);
    grid->addWidget(m_remark, 8, 0, 1, 4);
    // The empty row 9 takes the spare height and keeps the rows above it together at the top.
    grid->setRowStretch(9, 1);
    outer->addWidget(box, 1);

    // textEdited reports the user's typing but not setText, so a count written by Refresh does not
    // come back as an edit. For the same reason StepConnections has to call ApplyConnections
    // itself.
    connect(m_connections, &QLineEdit::textEdited, this, [this] { ApplyConnections(); });
    connect(m_spinUp, &QToolButton::clicked, this, [this] { StepConnections(1); });
    connect(m_spinDown, &QToolButton::clicked, this, [this] { StepConnections(-1); });
    // A name is applied when the user is done with it, not at every keystroke.
    connect(m_fileName, &QLineEdit::editingFinished, this, [this] { ApplyFileName(); });
}

// Each label is remembered with its text id, which is how ReloadTexts can load it again in another
// language.
QLabel *CPropertiesDialog::Label(int nLabelID, QWidget *parent)
{
    auto *label = new QLabel(CDialogTexts::Load(kDialogID, static_cast<unsigned int>(nLabelID)), parent);
    m_labels.emplace_back(nLabelID, label);
    return label;
}

void CPropertiesDialog::FillPriorityTexts()
{
    for (int i = 0; i < kPriorityNotSet; ++i)
        m_priority->setItemText(i,
                                CLanguageText::Load(text_ids::kTextPriority)
                                    + QStringLiteral(" %1").arg(i + 1));
    m_priority->setItemText(kPriorityNotSet, CLanguageText::Load(text_ids::kTextNotSet));
}

void CPropertiesDialog::ReloadTexts()
{
    for (const auto &[id, label] : m_labels)
        label->setText(CDialogTexts::Load(kDialogID, static_cast<unsigned int>(id)));
    FillPriorityTexts();
    if (m_detailsShown)
        Refresh(); // the status and the remark are texts of the language too
    else
        m_message->setText(CLanguageText::Load(m_messageID));
}

// Places the label in nColumn and the value right of it: column 0 puts the value in column 1,
// column 2 in column 3, the two columns that stretch.
QLabel *CPropertiesDialog::AddValue(QGridLayout *grid, int nRow, int nColumn, int nLabelID, int nControlID)
{
    QWidget *box = grid->parentWidget();
    auto *value = new QLabel(box);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A value's length changes with the selection; the labels and the pane's
    // width must not follow it.
    value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    grid->addWidget(Label(nLabelID, box), nRow, nColumn);
    grid->addWidget(value, nRow, nColumn + 1);
    m_values.emplace_back(nControlID, value);
    return value;
}

// Returns null for an id that was not registered. Refresh uses the result unchecked, so an id used
// there must first be added in BuildControls.
QLabel *CPropertiesDialog::ValueLabel(int nControlID) const
{
    if (nControlID == IDC_REMARK)
        return m_remark;
    if (nControlID == IDC_MESSAGE)
        return m_message;
    for (const auto &[id, label] : m_values) {
        if (id == nControlID)
            return label;
    }
    return nullptr;
}

// Rebuilds the list and restores the selection by category id, since row numbers may shift. Row 0
// is an empty entry with id 0. On the first call the combo is still empty, so the remembered id is
// 0 and the empty row is selected.
void CPropertiesDialog::FillCategoryCombo()
{
    const uint32_t selected = m_category->currentData().toUInt();
    m_category->clear();
    m_category->addItem(QString(), 0u);
    FillCategoryBranch(1);
    SelectCategory(selected);
}

// Lists each category directly before its own children. The id passed in is not added itself, so
// the top call with 1 lists only what lies below category 1.
void CPropertiesDialog::FillCategoryBranch(uint32_t nCatID)
{
    std::vector<CATEGORY> children;
    m_doc.Store().GetChildCategories(nCatID, children);
    for (const CATEGORY &category : children) {
        // A damaged parent chain that loops back is listed once.
        if (m_category->findData(category.CATEGORYID) >= 0)
            continue;
        m_category->addItem(category.Name, category.CATEGORYID);
        // An IconID outside 0 to 4 would read past the icon table, so it falls back to the first
        // icon.
        const int icon = category.IconID >= 0 && category.IconID < 5 ? category.IconID : 0;
        m_category->SetItemIcon(m_category->count() - 1, LanguageIcon(kCategoryIcons[icon]));
        FillCategoryBranch(category.CATEGORYID);
    }
}

void CPropertiesDialog::RefreshSkinBrush()
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, SkinColor(SKINCOLOR_TEXT_CELL));
    setPalette(colours);
    // A child widget does not paint its palette's window colour by itself; without this the skin
    // colour would not show.
    setAutoFillBackground(true);
    update();
}

void CPropertiesDialog::ShowDetails(bool bShow)
{
    m_detailsShown = bShow;
    for (QWidget *widget : m_details)
        widget->setVisible(bShow);
    m_message->setVisible(!bShow);
}

// The text id is kept so that ReloadTexts can show the same message again after a language change.
void CPropertiesDialog::ShowMessage(unsigned int nTextID)
{
    m_messageID = nTextID;
    m_message->setText(CLanguageText::Load(nTextID));
    ShowDetails(false);
}

int CPropertiesDialog::HandleNotice(const NOTIFY_RECORD &notice)
{
    // Loaded once, so that the tests below and the exchange all speak of the same download even if
    // the selection changes meanwhile.
    const uint32_t shown = m_shownID.load();
    switch (notice.nKind) {
    case NOTIFY_URLDELETE:
        if (shown != 0 && notice.nURLID == shown) {
            uint32_t expected = shown; // a newer selection stays
            m_shownID.compare_exchange_strong(expected, 0);
            Post(UM_PANE_CLEAR);
        }
        return 1;
    case NOTIFY_STATUSUPDATE:
        if (shown != 0 && notice.nURLID == shown) {
            // The status passes through quint32 so that a negative one survives the trip: -1
            // travels as 4294967295, and event() casts it back to -1.
            Post(UM_PANE_STATUS, static_cast<quint64>(static_cast<quint32>(notice.nValue)));
            Post(UM_PANE_REFRESH);
        }
        return 1;
    case NOTIFY_PROGRESS:
        if (shown != 0 && notice.nURLID == shown)
            Post(UM_PANE_REFRESH);
        return 1;
    case NOTIFY_SELECTION:
        // OnSelection changes widgets directly, so this notice must be raised on the
        // user-interface thread.
        OnSelection(notice.ids);
        return 1;
    default:
        return 0;
    }
}

void CPropertiesDialog::Post(uint32_t nMessage, quint64 wParam)
{
    CWindowRegistry::Post(WindowId(), nMessage, wParam, 0);
}

void CPropertiesDialog::OnSelection(const std::vector<uint32_t> &ids)
{
    if (ids.size() != 1) {
        // With the id at 0, later notices about the former download match nothing and its edits
        // are no longer applied.
        m_shownID.store(0);
        ShowMessage(ids.empty() ? text_ids::kTextNoDownloadIsSelected
                                : text_ids::kTextSeveralDownloadsAreSelected);
        return;
    }
    const uint32_t id = ids.front();
    m_shownID.store(id);
    DOWNLOAD_ITEM item;
    if (!m_doc.Store().GetItem(id, item)) {
        ShowMessage(text_ids::kTextNoDownloadIsSelected);
        return;
    }
    // A stopped download under edit keeps what the user typed.
    if (id == m_lastID && m_lastStatus == STATUS_STOPPED && item.Status == STATUS_STOPPED && m_detailsShown)
        return;
    m_lastID = id;
    m_lastStatus = item.Status;
    ShowDetails(true);
    Post(UM_PANE_REFRESH);
}

void CPropertiesDialog::OnClear()
{
    // Another download may have been selected while the message waited. If 7 is deleted but 9 is
    // chosen before this runs, the id is 9 and its form must stay.
    if (m_shownID.load() != 0)
        return;
    // Forgets the remembered download, so that OnSelection cannot take its shortcut on the
    // strength of old values.
    m_lastID = 0;
    m_lastStatus = -1;
    ShowMessage(text_ids::kTextNoDownloadIsSelected);
}

bool CPropertiesDialog::event(QEvent *event)
{
    // A language change is not finished here: the event still goes on to QWidget::event below,
    // which does the usual Qt handling.
    if (event->type() == QEvent::LanguageChange)
        ReloadTexts();
    if (event->type() != CPostedMessage::EventType())
        return QWidget::event(event);
    const auto *message = static_cast<CPostedMessage *>(event);
    switch (message->Message()) {
    case UM_PANE_REFRESH:
        Refresh();
        break;
    case UM_PANE_STATUS:
        EnableByStatus(static_cast<int32_t>(static_cast<quint32>(message->WParam())));
        break;
    case UM_PANE_CLEAR:
        OnClear();
        break;
    case UM_COMBO_SELCHANGE:
        // The message carries the id of the combo that sent it; anything but the priority combo is
        // treated as the category combo.
        if (static_cast<int>(message->WParam()) == IDC_PRIORITY)
            ApplyPriority();
        else
            ApplyCategory();
        break;
    default:
        break;
    }
    return true;
}

void CPropertiesDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Post(UM_PANE_REFRESH);
}

void CPropertiesDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter and Escape apply what is in the controls; the pane never closes.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        ApplyAll();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Ids 0 and 1 select the empty row, as does an id that is not in the list. Category 1 is the root
// from which the list is filled and has no row of its own.
void CPropertiesDialog::SelectCategory(uint32_t nCatID)
{
    // By the category's id: two categories may share a name or its start.
    const int index = nCatID > 1 ? m_category->findData(nCatID) : -1;
    m_category->setCurrentIndex(index > 0 ? index : 0);
}

void CPropertiesDialog::SetConnectionText(uint32_t nCount)
{
    const QString text = QString::number(nCount);
    // An equal text is left alone, because setText would move the cursor to the end while the user
    // is typing.
    if (m_connections->text().compare(text, Qt::CaseInsensitive) != 0)
        m_connections->setText(text);
}

// Does nothing when no download is shown or the store no longer has it, so the controls then keep
// their last values. The resume rule is evaluated first because EnableByStatus, called at the end,
// needs m_spinAllowed from it.
void CPropertiesDialog::Refresh()
{
    const uint32_t id = m_shownID.load();
    DOWNLOAD_ITEM item;
    if (id == 0 || !m_doc.Store().GetItem(id, item))
        return;
    const RESUME_RULE rule = ResumeRuleFor(item);
    m_remark->setText(rule.nRemarkTextID ? CLanguageText::Load(rule.nRemarkTextID) : QString());
    m_spinAllowed = rule.bConnectionsEnabled;
    m_connections->setEnabled(rule.bConnectionsEnabled);
    if (rule.bForceOneConnection)
        SetConnectionText(1);

    SetTextIfChanged(m_address, item.URL);
    // A name the user is still typing stays until it is applied.
    if (!(m_fileName->hasFocus() && m_fileName->isModified()))
        SetTextIfChanged(m_fileName, item.FileName);
    ValueLabel(IDC_BYTES)->setText(FormatByteSize(item.TotalBytesReceived, false) + QStringLiteral(" / ")
                                   + FormatByteSize(item.Size, false));
    ValueLabel(IDC_STATUS)->setText(GetStatusText(item.Status, item.StopReason));
    ValueLabel(IDC_TIME_LEFT)->setText(FormatDuration(static_cast<qint32>(item.TimeLeft)));
    ValueLabel(IDC_ELAPSED)->setText(FormatDuration(static_cast<qint32>(item.Elapsed)));
    ValueLabel(IDC_START_DATE)->setText(FormatDate(item.StartDate));
    // The completion date is shown only for a completed download; in any other status a stored
    // date is hidden behind a dash.
    ValueLabel(IDC_COMPLETE_DATE)
        ->setText(item.Status == STATUS_COMPLETED ? FormatDate(item.CompleteDate) : QStringLiteral("-"));
    SelectCategory(item.CatID);
    const uint32_t jobConnections = m_doc.Service().GetJobConnectionCount(id);
    ValueLabel(IDC_JOB_CONNECTIONS)
        ->setText(jobConnections ? QString::number(jobConnections) : QStringLiteral("-"));

    // A view that is neither text nor bar leaves the progress control as it was.
    const PROGRESS_VIEW progress = ProgressViewFor(item);
    if (progress.nKind == PROGRESS_VIEW::Text)
        m_progress->SetText(progress.strText, Qt::AlignCenter);
    else if (progress.nKind == PROGRESS_VIEW::Bar)
        m_progress->SetPercent(progress.nMode, progress.nPercent);

    // A stored priority outside 0 to 5 is shown as not set instead of being passed to the combo as
    // a row.
    m_priority->setCurrentIndex(item.Priority >= 0 && item.Priority <= kPriorityNotSet ? item.Priority
                                                                                       : kPriorityNotSet);
    // Limits the stored number to 1 to 10: 0 becomes 1, 4 stays 4 and 25 becomes 10. A download
    // that takes a single connection shows 1 whatever is stored. The result is also what
    // ApplyConnections compares with and falls back to.
    m_connectionCount = rule.bForceOneConnection ? 1 : qBound(1u, item.SplitDownloadNum, 10u);
    SetConnectionText(m_connectionCount);
    EnableByStatus(item.Status);
}

// Called from Refresh and also alone for UM_PANE_STATUS; in the second case m_spinAllowed still
// holds what the last Refresh found.
void CPropertiesDialog::EnableByStatus(int32_t nStatus)
{
    const STATUS_ENABLES enables = EnablesForStatus(nStatus);
    m_address->setReadOnly(true);
    m_connections->setReadOnly(enables.bConnectionsReadOnly);
    // The spin follows both the status and what streaming allows, so it never
    // raises the count of a download that takes one connection only.
    const bool spin = enables.bSpinEnabled && m_spinAllowed;
    m_spinUp->setEnabled(spin);
    m_spinDown->setEnabled(spin);
    m_priority->setEnabled(enables.bPriorityEnabled);
    m_fileName->setReadOnly(!enables.bFileNameEditable);
}

void CPropertiesDialog::ApplyConnections()
{
    const uint32_t id = m_shownID.load();
    uint32_t count = 0;
    // Text that does not parse is replaced by the last accepted count, which also happens when no
    // download is shown.
    if (id == 0 || !ParseConnectionCount(m_connections->text(), count)) {
        m_connections->setText(QString::number(m_connectionCount));
        return;
    }
    // An unchanged count stops here, so that ApplyAll and a spin click at the end of the range
    // send nothing to the document.
    if (count == m_connectionCount)
        return;
    m_connectionCount = count;
    m_doc.SetConnections(id, count);
}

void CPropertiesDialog::StepConnections(int nStep)
{
    // The count is made signed before the step is added, so that 1 - 1 can be bounded back up to
    // 1. At the other end, 10 + 1 stays 10.
    const int count = qBound(1, static_cast<int>(m_connectionCount) + nStep, 10);
    m_connections->setText(QString::number(count));
    ApplyConnections();
}

void CPropertiesDialog::ApplyPriority()
{
    const uint32_t id = m_shownID.load();
    const int index = m_priority->currentIndex();
    if (id == 0 || index < 0)
        return;
    // The row number is itself the priority value, including 5 for not set.
    m_doc.SetPriority(id, index);
}

void CPropertiesDialog::ApplyCategory()
{
    const uint32_t id = m_shownID.load();
    if (id == 0 || m_category->currentIndex() < 0)
        return;
    // Passes the id stored with the row, not the row number; the empty first row stands for 0.
    m_doc.MoveToCategory({id}, m_category->currentData().toUInt());
}

void CPropertiesDialog::ApplyFileName()
{
    const uint32_t id = m_shownID.load();
    // editingFinished also fires when the field merely loses focus, so only a text the user has
    // changed goes further.
    if (id == 0 || m_fileName->isReadOnly() || !m_fileName->isModified())
        return;
    // Cleared before the name is checked or sent. Enter followed by a loss of focus signals twice,
    // and the second signal must not apply the same text again. It also lets Refresh write the
    // stored name into the field while it still has the focus.
    m_fileName->setModified(false);
    const QString name = m_fileName->text().trimmed();
    DOWNLOAD_ITEM item;
    if (!m_doc.Store().GetItem(id, item))
        return;
    // A name that cannot be a file goes back to the stored one.
    if (!IsAcceptableFileName(name)) {
        m_fileName->setText(item.FileName);
        return;
    }
    m_doc.SetFileName(id, name);
}

void CPropertiesDialog::ApplyAll()
{
    ApplyFileName();
    ApplyConnections();
    // A disabled priority combo only displays a value, so Enter or Escape does not send it to the
    // document.
    if (m_priority->isEnabled())
        ApplyPriority();
    ApplyCategory();
}
