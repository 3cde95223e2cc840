/*
 * Grabs the links of one page and shows those that pass the file-type filter as a checkable list.
 * StartGrab() hands a request to the grabber, which reports back through messages posted to this
 * widget's window id and received in event(). A status message refills the list, and the end
 * message frees the button and decides about OK. The found links stay with the grabber, so
 * changing the filter rebuilds the list without fetching the page again.
 */
#include "dialogs/leech/TabLeechSettings.h"
#include "dialogs/common/DialogTexts.h"

#include "core/PostedMessage.h"
#include "core/leech/LinkRules.h"
#include "engine/net/ProxySettings.h"
#include "store/Settings.h"
#include "util/LanguageText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr unsigned int kDialog = 203;
constexpr unsigned int kCaption = 166;
constexpr unsigned int kNameColumnText = 220, kURLColumnText = 221;
// Used both as the initial choice and in place of an out-of-range index.
constexpr int kDefaultFilter = 1;

constexpr CDialogTexts Text {kDialog};

} // namespace

CTabLeechSettings::CTabLeechSettings(const CSettings &settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_url(new QLineEdit(this))
    , m_status(new QLabel(this))
    , m_images(new QCheckBox(Text(1027), this))
    , m_getLinks(new QPushButton(Text(1173), this))
    , m_filter(new QComboBox(this))
    , m_list(new QTreeWidget(this))
    , m_windowId(this)
{
    const uint32_t windowId = m_windowId.Get();
    // The callback captures the window id by value, not the page, so a grab that outlives the page
    // holds no pointer to it.
    m_grabber = std::make_unique<CLinkGrabber>(
        [windowId](uint32_t message) { CWindowRegistry::Post(windowId, message); });

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(Text(1018), this), 0, 0);
    grid->addWidget(m_url, 0, 1, 1, 2);
    grid->addWidget(m_getLinks, 0, 3);
    grid->addWidget(m_images, 1, 1);
    grid->addWidget(new QLabel(Text(1175), this), 1, 2, Qt::AlignRight);
    grid->addWidget(m_filter, 1, 3);
    grid->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_status);

    m_url->setPlaceholderText(QStringLiteral("https://example.com/files/"));
    // Keeps Enter from clicking this button, so that the key reaches the dialog's own handler.
    m_getLinks->setAutoDefault(false);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({CLanguageText::Load(kNameColumnText), CLanguageText::Load(kURLColumnText)});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->resizeSection(0, 180);
    m_list->header()->setStretchLastSection(true);
    for (int filter = 0; filter < CLinkRules::kFilterCount; ++filter)
        m_filter->addItem(CLanguageText::Load(CLinkRules::FilterTextId(filter)));
    m_filter->setCurrentIndex(kDefaultFilter);
    m_images->setChecked(true);

    connect(m_getLinks, &QPushButton::clicked, this, &CTabLeechSettings::StartGrab);
    // Whether images are wanted is part of the request, so a change needs a new grab; the filter
    // below works on links already found.
    connect(m_images, &QCheckBox::clicked, this, &CTabLeechSettings::StartGrab);
    connect(m_filter, &QComboBox::activated, this, &CTabLeechSettings::ApplyFilter);
}

CTabLeechSettings::~CTabLeechSettings()
{
    // The grabs co-own their state; aborting is all a going page owes them.
    m_grabber->AbortAll();
}

QString CTabLeechSettings::Caption() const
{
    return CLanguageText::Load(kCaption);
}

QString CTabLeechSettings::PageURL() const
{
    return m_url->text().trimmed();
}

void CTabLeechSettings::SetPageURL(const QString &url)
{
    m_url->setText(url);
}

int CTabLeechSettings::FilterIndex() const
{
    return m_filter->currentIndex();
}

void CTabLeechSettings::SetFilterIndex(int filter)
{
    // For example, -1 selects filter 1.
    m_filter->setCurrentIndex(filter >= 0 && filter < CLinkRules::kFilterCount ? filter : kDefaultFilter);
}

void CTabLeechSettings::StartGrab()
{
    // Once CloseGrabs() has run, this page starts no more grabs; the flag is not reset.
    if (m_closing)
        return;
    QString url = PageURL();
    if (url.isEmpty())
        return;
    if (!url.contains(QLatin1String("://"))) {
        url.prepend(QLatin1String("http://"));
        m_url->setText(url);
    }
    m_list->clear();
    GRAB_REQUEST request;
    request.PageURL = url;
    request.Images = m_images->isChecked();
    request.Proxy = HttpProxySettingsFrom(m_settings.GetProxy());
    request.UserAgent = m_settings.GetConnection().UserAgentString;
    if (!m_grabber->Start(request))
        return;
    m_status->clear();
    // Stays off until OnGrabberDone(). Enter in the dialog and the images box still lead to
    // StartGrab(), so one grab can replace another that is running.
    m_getLinks->setEnabled(false);
    emit OkEnabled(false);
}

bool CTabLeechSettings::CloseGrabs(int tries, uint32_t waitMs)
{
    // Set before the abort, so that no new grab can slip in while the old ones are ending.
    m_closing = true;
    m_grabber->AbortAll();
    // Each try waits up to waitMs and the loop leaves as soon as all have ended. With tries at 0
    // the loop is skipped and the result is simply the state right after the abort.
    for (int i = 0; i < tries; ++i) {
        if (m_grabber->WaitAllEnded(waitMs))
            return true;
    }
    return m_grabber->RunningCount() == 0;
}

int CTabLeechSettings::RowCount() const
{
    return m_list->topLevelItemCount();
}

bool CTabLeechSettings::IsChecked(int row) const
{
    // An index outside the list gives a null item, which counts as unchecked; the other row
    // accessors treat it as empty text or do nothing.
    const QTreeWidgetItem *item = m_list->topLevelItem(row);
    return item && item->checkState(0) == Qt::Checked;
}

void CTabLeechSettings::SetChecked(int row, bool checked)
{
    if (QTreeWidgetItem *item = m_list->topLevelItem(row))
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

QString CTabLeechSettings::RowURL(int row) const
{
    const QTreeWidgetItem *item = m_list->topLevelItem(row);
    return item ? item->text(1) : QString();
}

QString CTabLeechSettings::RowName(int row) const
{
    const QTreeWidgetItem *item = m_list->topLevelItem(row);
    return item ? item->text(0) : QString();
}

bool CTabLeechSettings::event(QEvent *event)
{
    // The type test has to come first: the cast below is valid only for posted messages. Those are
    // all consumed here, even with an unknown number.
    if (event->type() != CPostedMessage::EventType())
        return QWidget::event(event);
    switch (static_cast<CPostedMessage *>(event)->Message()) {
    case CLinkGrabber::UM_GRABBER_STATUS:
        OnGrabberStatus();
        break;
    case CLinkGrabber::UM_GRABBER_DONE:
        OnGrabberDone();
        break;
    default:
        break;
    }
    return true;
}

void CTabLeechSettings::OnGrabberStatus()
{
    const uint32_t status = m_grabber->StatusID();
    // Status 0 means there is nothing to report and clears the label.
    m_status->setText(status ? CLanguageText::Load(status) : QString());
    ApplyFilter();
}

void CTabLeechSettings::OnGrabberDone()
{
    // An aborted grab ends after its successor started: only the newest one's
    // end frees the button.
    if (m_grabber->IsRunning())
        return;
    m_getLinks->setEnabled(true);
    // Counts the rows left by the last ApplyFilter(); the list is not refilled here.
    emit OkEnabled(RowCount() > 0);
}

void CTabLeechSettings::ApplyFilter()
{
    const int filter = FilterIndex();
    // Deletes the old rows, and every new one starts checked, so check marks changed by hand do
    // not survive a refill.
    m_list->clear();
    QList<QTreeWidgetItem *> rows;
    for (const FOUND_LINK &link : m_grabber->Links()) {
        if (!CLinkRules::MatchesFilter(filter, link.FileName))
            continue;
        // Column 0 holds the name and column 1 the address; RowName() and RowURL() rely on this
        // order.
        auto *item = new QTreeWidgetItem({link.FileName, link.URL});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
        rows.append(item);
    }
    m_list->addTopLevelItems(rows);
    // Comes after the rows are in, as RowCount() reads the list. With two matching links, OK still
    // stays off while the grab runs.
    emit OkEnabled(!m_grabber->IsRunning() && RowCount() > 0);
    emit FilterApplied(filter);
}
