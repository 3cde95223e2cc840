/*
 * Shows a warning with a countdown on its OK button and requests the power-off when the dialog is
 * accepted. Each timer tick goes to OnTimer, which lowers the number or, at zero, accepts. The
 * buttons, the countdown and Escape all end in done, the one place that stops the timer and calls
 * ISystemPower.
 */
#include "dialogs/ShutdownComputer.h"
#include "dialogs/common/DialogTexts.h"

#include "core/SystemPower.h"
#include "dialogs/common/DialogPictures.h"
#include "dialogs/common/LanguagePictures.h"
#include "util/CheckedFormat.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr unsigned int kMessage = 1201;
constexpr unsigned int kOk = 1;
constexpr unsigned int kCancel = 2;

} // namespace

CShutdownComputer::CShutdownComputer(ISystemPower *pPower, QWidget *parent, int nTickMs)
    : QDialog(parent)
    , m_power(pPower)
{
    setWindowTitle(CDialogTexts::Load(kDialogID, 0));
    auto *outer = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *message = new QLabel(CDialogTexts::Load(kDialogID, kMessage), this);
    message->setWordWrap(true);
    message->setMinimumWidth(280);
    row->addWidget(message, 1);
    outer->addLayout(row);
    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(CDialogTexts::Load(kDialogID, kOk), QDialogButtonBox::AcceptRole);
    buttons->addButton(CDialogTexts::Load(kDialogID, kCancel), QDialogButtonBox::RejectRole);
    // Enter therefore confirms at once, without waiting for the count.
    m_ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
    if (nTickMs > 0) {
        // Counting starts with the window, as the user sees it appear.
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &CShutdownComputer::OnTimer);
        m_timer->start(nTickMs);
    }
}

void CShutdownComputer::OnTimer()
{
    // Zero is tested before the decrement, so "Ok (0)" stays visible for a full tick: the 30th
    // tick shows it and the 31st accepts.
    if (m_seconds == 0) {
        accept();
        return;
    }
    --m_seconds;
    // The caption is the program's own; checked all the same.
    m_ok->setText(FormatChecked(QStringLiteral("Ok (%d)"), {m_seconds}).value_or(QStringLiteral("Ok")));
}

void CShutdownComputer::done(int result)
{
    // There is no timer when the dialog was created with a tick of 0.
    if (m_timer)
        m_timer->stop();
    // A refused request leaves the flag false, yet the dialog still closes as accepted, so callers
    // need both results. The base call comes last so that the flag is set before exec returns.
    if (result == QDialog::Accepted && m_power && !m_powerOffAccepted)
        m_powerOffAccepted = m_power->PowerOff();
    QDialog::done(result);
}
