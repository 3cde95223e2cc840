/*
 * Builds the status window's widgets and keeps them in step with one stored record. A store notice
 * reaches HandleNotice(), which posts to the window; event() takes the post and calls Refresh() or
 * close(). Refresh() reads the record again, turns it into a DOWNLOAD_STATUS_VIEW and copies that
 * into the widgets. BuildLayout() has to run before the first Refresh(), which writes through the
 * widget pointers it sets. Closing through done() and destruction both end in Closing(), where
 * m_closed lets the list view be told once.
 */
#include "dialogs/status/DownloadPropertiesDialog.h"
#include "dialogs/common/DialogTexts.h"

#include "core/PostedMessage.h"
#include "core/QNDownloadDoc.h"
#include "core/UserMessages.h"
#include "dialogs/common/DesktopOpen.h"
#include "dialogs/common/DialogPictures.h"
#include "dialogs/common/LanguagePictures.h"
#include "dialogs/common/ProgressBar.h"
#include "dialogs/common/SkinColors.h"
#include "util/LanguageText.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>

namespace {

// Controls of the window by their language-file ids.
constexpr unsigned int kHeadingFile = 1125;
constexpr unsigned int kHeadingProgress = 1126;
constexpr unsigned int kLabelPath = 1140;
constexpr unsigned int kLabelFolder = 1141;
constexpr unsigned int kLabelName = 1142;
constexpr unsigned int kLabelBytes = 1143;
constexpr unsigned int kLabelStatus = 1144;
constexpr unsigned int kLabelTimeLeft = 1145;
constexpr unsigned int kLabelSpeed = 1146;
constexpr unsigned int kOpenButton = 1121;
constexpr unsigned int kResumeButton = 1123;
constexpr unsigned int kStopButton = 1124;
constexpr unsigned int kCloseCheck = 1027;
constexpr unsigned int kCloseButton = 2;
// A language text whose content is used as the font family of both headings.
constexpr unsigned int kHeadingFace = 283;
constexpr int kSkinColorHeadingFile = 78;
constexpr int kSkinColorHeadingProgress = 79;

QLabel *ValueLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(320);
    return label;
}

// The skin's heading colour, unless it would vanish on the window's own
// background (a skin drawn for dark panels on a light dialog).
QColor HeadingColor(int nSkinIndex, const QPalette &palette)
{
    // QColor lightness runs from 0 to 255. On a background of 240 a skin colour of 144 or darker
    // is kept, while one of 200 differs by only 40 and gives way to the palette's text colour. An
    // invalid skin colour gives way too.
    const QColor skin = SkinColor(nSkinIndex);
    const QColor back = palette.color(QPalette::Window);
    return skin.isValid() && std::abs(skin.lightness() - back.lightness()) >= 96
        ? skin
        : palette.color(QPalette::WindowText);
}

} // namespace

CDownloadPropertiesDialog::CDownloadPropertiesDialog(CQNDownloadDoc &doc, uint32_t nURLID,
                                                     uint32_t nViewWindowId, QWidget *parent)
    : QDialog(parent)
    , m_doc(doc)
    , m_urlId(nURLID)
    , m_viewWindowId(nViewWindowId)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    BuildLayout();
    DOWNLOAD_ITEM item;
    // With id 0 or no such record the window is still built, but it is not attached and
    // m_statusAtOpen stays -1, which keeps done() from storing the check.
    if (m_urlId != 0 && m_doc.Store().GetItem(m_urlId, item)) {
        // The check and m_statusAtOpen are set before Refresh(), because its last step uses both
        // to decide on closing.
        m_closeCheck->setChecked(m_doc.Settings().GetDownload().CloseDownloadStatusOnCompletion != 0);
        m_statusAtOpen = item.Status;
        // Attached before the first Refresh(), which reads the record anew: a change made after
        // the read above is then either in that refresh or announced by a notice.
        m_doc.Store().Attach(this);
        Refresh();
    }
}

CDownloadPropertiesDialog::~CDownloadPropertiesDialog()
{
    // Waits for a notice round that is running, so no post follows.
    m_doc.Store().Detach(this);
    // Covers a window destroyed without done() having run; after done() m_closed is set and this
    // does nothing.
    Closing();
}

// The returned window belongs to itself: it has no parent and is deleted on close, so the caller
// must not delete it or use the pointer after that.
CDownloadPropertiesDialog *CDownloadPropertiesDialog::Open(CQNDownloadDoc &doc, uint32_t nURLID,
                                                           uint32_t nViewWindowId, bool bMinimized)
{
    auto *window = new CDownloadPropertiesDialog(doc, nURLID, nViewWindowId);
    if (bMinimized) {
        // Has to be set before the window is shown, since Qt reads it at that moment.
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->showMinimized();
    } else {
        window->show();
    }
    return window;
}

void CDownloadPropertiesDialog::BuildLayout()
{
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_icon = new QLabel(this);
    m_icon->setFixedSize(32, 32);
    top->addWidget(m_icon, 0, Qt::AlignTop);
    m_heading = new QLabel(CDialogTexts::Load(kDialogID, kHeadingFile), this);
    QFont heading(CLanguageText::Load(kHeadingFace));
    heading.setPointSize(10);
    heading.setWeight(QFont::DemiBold);
    m_heading->setFont(heading);
    QPalette palette = m_heading->palette();
    palette.setColor(QPalette::WindowText, HeadingColor(kSkinColorHeadingFile, palette));
    m_heading->setPalette(palette);
    top->addWidget(m_heading, 1, Qt::AlignVCenter);
    outer->addLayout(top);

    auto *grid = new QGridLayout;
    int row = 0;
    // Adds a caption and a value label as one row and stores the label in the member passed by
    // reference. It captures grid and row by reference too, so it follows when they are changed
    // further down.
    auto addRow = [&](unsigned int nLabel, QLabel *&value) {
        grid->addWidget(new QLabel(CDialogTexts::Load(kDialogID, nLabel), this), row, 0,
                        Qt::AlignLeft | Qt::AlignTop);
        value = ValueLabel(this);
        grid->addWidget(value, row++, 1);
    };
    addRow(kLabelPath, m_path);
    m_path->setWordWrap(true);
    addRow(kLabelFolder, m_folder);
    m_folder->setWordWrap(true);
    addRow(kLabelName, m_name);
    m_name->setWordWrap(true);
    outer->addLayout(grid);

    auto *progressHeading = new QLabel(CDialogTexts::Load(kDialogID, kHeadingProgress), this);
    progressHeading->setFont(heading);
    palette = progressHeading->palette();
    palette.setColor(QPalette::WindowText, HeadingColor(kSkinColorHeadingProgress, palette));
    progressHeading->setPalette(palette);
    outer->addWidget(progressHeading);

    auto *progress = new QGridLayout;
    // Points addRow at the second grid and restarts its row count, so the progress rows begin at
    // row 0 there.
    grid = progress;
    row = 0;
    addRow(kLabelBytes, m_bytes);
    addRow(kLabelStatus, m_status);
    addRow(kLabelTimeLeft, m_timeLeft);
    addRow(kLabelSpeed, m_speed);
    outer->addLayout(progress);

    m_bar = new CQNProgressBar(this);
    m_bar->setMinimumHeight(18);
    outer->addWidget(m_bar);

    m_closeCheck = new QCheckBox(CDialogTexts::Load(kDialogID, kCloseCheck), this);
    outer->addWidget(m_closeCheck);

    auto *buttons = new QHBoxLayout;
    m_open = new QPushButton(CDialogTexts::Load(kDialogID, kOpenButton), this);
    m_resume = new QPushButton(CDialogTexts::Load(kDialogID, kResumeButton), this);
    m_stop = new QPushButton(CDialogTexts::Load(kDialogID, kStopButton), this);
    auto *close = new QPushButton(CDialogTexts::Load(kDialogID, kCloseButton), this);
    // These three stay disabled until a Refresh() finds what the record's status allows. Without
    // autoDefault the Enter key does not pick them, which leaves that role to the close button.
    for (QPushButton *button : {m_open, m_resume, m_stop}) {
        button->setEnabled(false);
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    buttons->addWidget(close);
    outer->addLayout(buttons);

    connect(m_open, &QPushButton::clicked, this, &CDownloadPropertiesDialog::OnOpenFile);
    connect(m_resume, &QPushButton::clicked, this, &CDownloadPropertiesDialog::OnResume);
    connect(m_stop, &QPushButton::clicked, this, &CDownloadPropertiesDialog::OnStop);
    // reject() leads to done(), so this button stores the check like the other ways of closing a
    // visible window.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Stands until the first successful Refresh() puts the download's caption in its place.
    setWindowTitle(CDialogTexts::Load(kDialogID, 0));
}

bool CDownloadPropertiesDialog::CloseOnCompletion() const
{
    return m_closeCheck->isChecked();
}

int CDownloadPropertiesDialog::HandleNotice(const NOTIFY_RECORD &notice)
{
    // Any thread: compare and post, nothing more. Other downloads' notices
    // change nothing here, so they cost no store read.
    if (m_urlId == 0 || notice.nURLID != m_urlId)
        return 0;
    // Only status, progress and delete notices lead to a post. The new status travels along as a
    // parameter, but event() does not read it: Refresh() takes the status from the store, so a
    // late post still shows the current record.
    if (notice.nKind == NOTIFY_STATUSUPDATE)
        CWindowRegistry::Post(m_windowId.Get(), UM_STATUS_REFRESH, NOTIFY_STATUSUPDATE, notice.nValue);
    else if (notice.nKind == NOTIFY_PROGRESS)
        CWindowRegistry::Post(m_windowId.Get(), UM_STATUS_REFRESH, 0, 0);
    else if (notice.nKind == NOTIFY_URLDELETE)
        CWindowRegistry::Post(m_windowId.Get(), UM_STATUS_REMOVED);
    return 0;
}

bool CDownloadPropertiesDialog::event(QEvent *event)
{
    // The type check must come first, because the cast below holds only for a CPostedMessage.
    if (event->type() != CPostedMessage::EventType())
        return QDialog::event(event);
    switch (static_cast<CPostedMessage *>(event)->Message()) {
    case UM_STATUS_REFRESH:
        Refresh();
        break;
    // For a visible window close() runs reject() and so done(), which means that closing by itself
    // also stores the check and tells the list view.
    case UM_STATUS_AUTO_CLOSE:
    case UM_STATUS_REMOVED:
        close();
        break;
    default:
        break;
    }
    // Posted messages count as handled here even when their number is unknown; they are not passed
    // on to QDialog.
    return true;
}

void CDownloadPropertiesDialog::Refresh()
{
    DOWNLOAD_ITEM item;
    // A refresh can still be waiting when the window closes, hence the m_closed test. If the
    // record is gone, the widgets keep what they last showed.
    if (m_closed || !m_doc.Store().GetItem(m_urlId, item))
        return;
    // Kept from the previous view, because the next line overwrites m_view.
    const QString before = m_view.strPath;
    m_view = BuildDownloadStatusView(item);
    m_path->setText(m_view.strPath);
    m_folder->setText(m_view.strFolder);
    m_name->setText(m_view.strName);
    m_bytes->setText(m_view.strBytes);
    m_status->setText(m_view.strStatus);
    m_timeLeft->setText(m_view.strTimeLeft);
    m_speed->setText(m_view.strSpeed);
    setWindowTitle(m_view.strCaption);
    // Looks up the icon only for a new path, not on each progress notice. The null test gives the
    // first refresh an icon even when the path is empty and so equal to the initial one.
    if (before != m_view.strPath || m_icon->pixmap().isNull())
        m_icon->setPixmap(FileTypeIcon(m_view.strPath).pixmap(32, 32));
    ApplyBar();
    m_open->setEnabled(m_view.bOpenEnabled);
    m_resume->setEnabled(m_view.bResumeEnabled);
    m_stop->setEnabled(m_view.bStopEnabled);
    // Posted rather than closed directly, so that this refresh, which may be running inside the
    // constructor, finishes first.
    if (ShouldCloseStatusOnCompletion(item.Status, m_statusAtOpen, m_closeCheck->isChecked()))
        CWindowRegistry::Post(m_windowId.Get(), UM_STATUS_AUTO_CLOSE);
}

void CDownloadPropertiesDialog::ApplyBar()
{
    switch (m_view.nBar) {
    case DOWNLOAD_STATUS_VIEW::BarFramedText:
        m_bar->SetFramedText(CLanguageText::Load(m_view.nBarTextID), Qt::black,
                             palette().color(QPalette::Button), Qt::AlignCenter);
        break;
    case DOWNLOAD_STATUS_VIEW::BarPercent:
        m_bar->SetPercent(m_view.nBarMode, m_view.nPercent);
        break;
    // Leaves the text or percentage of an earlier refresh in the bar.
    case DOWNLOAD_STATUS_VIEW::BarUnchanged:
        break;
    }
    m_bar->update();
}

void CDownloadPropertiesDialog::OnOpenFile()
{
    // Reads the path from the store at the click, so a name changed since the last refresh is
    // followed; nothing happens when the record is gone.
    DOWNLOAD_ITEM item;
    if (m_doc.Store().GetItem(m_urlId, item))
        CDesktopOpen::OpenPath(item.FileName, false);
}

void CDownloadPropertiesDialog::OnResume()
{
    // The document fills the task from the record with the retry settings;
    // a download that left the store is skipped there.
    m_doc.QueueDownloads({m_urlId});
}

void CDownloadPropertiesDialog::OnStop()
{
    // The buttons are not touched here; Refresh() sets them from the stored status.
    m_doc.StopDownloads({m_urlId});
}

void CDownloadPropertiesDialog::done(int result)
{
    // Stores the check once, and only for a window that found its record at open. m_closed has to
    // be tested before Closing() sets it.
    if (!m_closed && m_urlId != 0 && m_statusAtOpen >= 0) {
        // Reads the whole option set, changes one field and writes it back, so the other download
        // options keep their values.
        DOWNLOAD_OPTIONS download = m_doc.Settings().GetDownload();
        download.CloseDownloadStatusOnCompletion = m_closeCheck->isChecked() ? 1 : 0;
        m_doc.Settings().SetDownload(download);
    }
    // Runs before QDialog::done(), so m_closed already stops refreshes while the dialog is being
    // hidden.
    Closing();
    QDialog::done(result);
}

void CDownloadPropertiesDialog::Closing()
{
    if (m_closed)
        return;
    // Set even when there is no list view to tell, since Refresh() and done() also depend on it.
    m_closed = true;
    if (m_viewWindowId != 0)
        CWindowRegistry::Post(m_viewWindowId, UM_DOWNLOAD_STATUS_CLOSED, m_urlId, 0);
}
