/*
 * Shows the result of an update check and passes the download address on when the user accepts.
 * Construction builds the widgets and then starts the worker, whose posted answer reaches event
 * and goes on to ShowReply or ShowFailure. ShowReply stores the link and enables OK if the version
 * is newer and has an address; accept later hands that link to the action set by
 * SetDownloadAction. Both done and the destructor cancel the check.
 */
#include "dialogs/UpdateQuarnDialog.h"
#include "dialogs/common/DialogTexts.h"

#include "core/PostedMessage.h"
#include "core/UpdateCheckWorker.h"
#include "dialogs/common/LanguagePictures.h"
#include "engine/update/UpdateCheck.h"
#include "util/LanguageText.h"
#include "util/ResourceIds.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Text numbers within dialog 147 for buttons and captions; the IDC_ values name the widgets that
// show results.
constexpr unsigned int kOk = 1;
constexpr unsigned int kCancel = 2;
constexpr unsigned int kLabelRunning = 1024;
constexpr unsigned int kLabelNewest = 1025;
constexpr unsigned int kLabelChangeLog = 1026;
// The worker's answer to the dialog (an UPDATE_REPLY payload; none when the
// check failed).
constexpr uint32_t UM_UPDATE_DIALOG_ANSWER = 0x7F1;

} // namespace

CUpdateQuarnDialog::CUpdateQuarnDialog(quint32 nDownloads, QWidget *parent)
    : CUpdateQuarnDialog(nDownloads, UPDATE_CHECK_SETTINGS::Read(), parent)
{
}

CUpdateQuarnDialog::CUpdateQuarnDialog(quint32 nDownloads, const UPDATE_CHECK_SETTINGS &settings,
                                       QWidget *parent)
    : QDialog(parent)
{
    // Build has to come first, because Start can call ShowFailure at once and that writes to
    // m_status.
    Build();
    Start(nDownloads, settings);
}

// Covers a dialog destroyed without passing through done; after a normal close Cancel is called a
// second time.
CUpdateQuarnDialog::~CUpdateQuarnDialog()
{
    if (m_pCheck)
        m_pCheck->Cancel(); // the worker keeps its share and ends by itself
}

void CUpdateQuarnDialog::Build()
{
    setWindowTitle(CDialogTexts::Load(kDialogID, 0));
    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_running = new QLabel(QString::fromLatin1(CUpdateCheck::kProgramVersion), this);
    // Widgets can be found by control number: this one is named Control1023.
    m_running->setObjectName(QStringLiteral("Control%1").arg(IDC_RUNNING));
    m_newest = new QLabel(this);
    m_newest->setObjectName(QStringLiteral("Control%1").arg(IDC_NEWEST));
    form->addRow(CDialogTexts::Load(kDialogID, kLabelRunning), m_running);
    form->addRow(CDialogTexts::Load(kDialogID, kLabelNewest), m_newest);
    outer->addLayout(form);
    m_status = new QLabel(CLanguageText::Load(text_ids::kTextCheckingForANewerVersion), this);
    m_status->setObjectName(QStringLiteral("Control%1").arg(IDC_STATUS));
    m_status->setWordWrap(true);
    outer->addWidget(m_status);
    outer->addWidget(new QLabel(CDialogTexts::Load(kDialogID, kLabelChangeLog), this));
    m_changeLog = new QPlainTextEdit(this);
    m_changeLog->setObjectName(QStringLiteral("Control%1").arg(IDC_CHANGE_LOG));
    m_changeLog->setReadOnly(true);
    outer->addWidget(m_changeLog, 1);
    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(CDialogTexts::Load(kDialogID, kOk), QDialogButtonBox::AcceptRole);
    buttons->addButton(CDialogTexts::Load(kDialogID, kCancel), QDialogButtonBox::RejectRole);
    m_ok->setEnabled(false); // until a newer version with its address is known
    connect(buttons, &QDialogButtonBox::accepted, this, &CUpdateQuarnDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
    resize(420, 320);
}

void CUpdateQuarnDialog::Start(quint32 nDownloads, const UPDATE_CHECK_SETTINGS &settings)
{
    m_pCheck = std::make_shared<CUpdateCheck>();
    // If the worker does not start, the failure is shown here instead of waiting for an answer.
    if (!CUpdateCheckWorker::Start(m_pCheck, settings, nDownloads, m_windowId.Get(), UM_UPDATE_DIALOG_ANSWER,
                                   QStringLiteral("VersionChecker in UpdateQuarnDialog")))
        ShowFailure();
}

// The event type is compared before the cast, since other events are not CPostedMessage objects.
// Posted messages with another number are consumed without effect.
bool CUpdateQuarnDialog::event(QEvent *event)
{
    if (event->type() == CPostedMessage::EventType()) {
        const auto *message = static_cast<CPostedMessage *>(event);
        if (message->Message() == UM_UPDATE_DIALOG_ANSWER) {
            if (const UPDATE_REPLY *reply = message->Payload<UPDATE_REPLY>())
                ShowReply(*reply);
            else
                ShowFailure();
        }
        return true;
    }
    return QDialog::event(event);
}

void CUpdateQuarnDialog::ShowReply(const UPDATE_REPLY &reply)
{
    // An answer without a version is no answer of the update server (a
    // portal's or a proxy's page).
    if (reply.strVersion.isEmpty()) {
        ShowFailure();
        return;
    }
    m_done = true;
    m_status->setText(CLanguageText::Load(text_ids::kTextDone));
    m_newest->setText(reply.strVersion);
    // When the version is not newer, the link stays empty and OK disabled, although the newest
    // version is still shown.
    if (!CUpdateCheck::IsNewVersion(m_running->text(), reply.strVersion)) {
        m_changeLog->setPlainText(CLanguageText::Load(text_ids::kTextYouHaveTheNewestVersion));
        return;
    }
    QString log = reply.strChangeLog;
    log.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_changeLog->setPlainText(log);
    m_strLink = reply.strLink; // only an http(s) address
    // A newer version without an address shows its change log but cannot be accepted. When OK is
    // enabled it also becomes the default button, so Enter starts the download.
    m_ok->setEnabled(!m_strLink.isEmpty());
    if (m_ok->isEnabled())
        m_ok->setDefault(true);
}

// Sets m_done as well, so IsDone means that the check has ended, not that it succeeded. OK remains
// disabled, as Build left it.
void CUpdateQuarnDialog::ShowFailure()
{
    m_done = true;
    m_status->setText(CLanguageText::Load(text_ids::kTextTheUpdateServerCouldNot));
}

void CUpdateQuarnDialog::accept()
{
    if (!m_strLink.isEmpty() && m_download) {
        // Link and action are copied first, so the call after QDialog::accept reads no member,
        // even if closing leads to the destruction of the dialog.
        const QString link = m_strLink;
        const auto download = m_download;
        QDialog::accept();
        // The new-download dialog opens once this one is gone.
        download(link);
        return;
    }
    QDialog::accept();
}

// QDialog's accept and reject both end here, so one override cancels the check for either button.
void CUpdateQuarnDialog::done(int result)
{
    if (m_pCheck)
        m_pCheck->Cancel();
    QDialog::done(result);
}

QString CUpdateQuarnDialog::Status() const
{
    return m_status->text();
}

QString CUpdateQuarnDialog::NewestVersion() const
{
    return m_newest->text();
}

QString CUpdateQuarnDialog::RunningVersion() const
{
    return m_running->text();
}

QString CUpdateQuarnDialog::ChangeLog() const
{
    return m_changeLog->toPlainText();
}
