/*
 * Builds the about box in the constructor and turns its OK button into the trigger of a credits
 * animation. Typed characters go from keyPressEvent to m_animation, which decides when the
 * sequence is complete. From then on accept starts the animation and the timer instead of closing,
 * and OnTick copies each new state into the two labels until the animation ends and the box
 * closes. Pressing OK in between does nothing, while reject ends both the timer and the box at
 * once.
 */
#include "dialogs/AboutDialog.h"
#include "dialogs/common/DialogTexts.h"

#include "dialogs/common/DialogPictures.h"
#include "dialogs/common/LanguagePictures.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const char kProductName[] = "Quarn Download Manager";
const char kVersion[] = "6.2.2.3300";
constexpr unsigned int kOk = 1;
constexpr unsigned int kProductControl = 1239;
constexpr unsigned int kVersionControl = 1191;

} // namespace

CAboutDialog::CAboutDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(CDialogTexts::Load(kDialogID, 0));
    auto *outer = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(LanguageIcon(kProgramIcon).pixmap(48, 48));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    m_product = new QLabel(QString::fromLatin1(kProductName), this);
    QFont bold = m_product->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    m_product->setFont(bold);
    m_version = new QLabel(QString::fromLatin1(kVersion), this);
    // The control number serves as the object name, so a label can be looked up with findChild by
    // its id.
    m_product->setObjectName(QString::number(kProductControl));
    m_version->setObjectName(QString::number(kVersionControl));
    texts->addWidget(m_product);
    texts->addWidget(m_version);
    // The animation's line and spinner stay empty until it runs.
    auto *animation = new QHBoxLayout;
    m_spinner = new QLabel(this);
    m_spinner->setObjectName(QString::number(kSpinnerControl));
    // Two widths of "W" are reserved so that the credits line beside it does not shift as the
    // spinner's text changes.
    m_spinner->setFixedWidth(m_spinner->fontMetrics().horizontalAdvance(QStringLiteral("W")) * 2);
    m_credits = new QLabel(this);
    m_credits->setObjectName(QString::number(kCreditsControl));
    // Room for the longest credit line is reserved in advance; otherwise the box could grow while
    // the lines change.
    int widest = 0;
    for (const QString &line : CAboutCredits::Lines())
        widest = std::max(widest, m_credits->fontMetrics().horizontalAdvance(line));
    m_credits->setMinimumWidth(widest);
    m_credits->setMinimumHeight(m_credits->fontMetrics().height());
    animation->addWidget(m_spinner);
    animation->addWidget(m_credits, 1);
    texts->addLayout(animation);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    outer->addLayout(row);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(CDialogTexts::Load(kDialogID, kOk), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    outer->addWidget(buttons);
    setMinimumWidth(320);
    m_timer.setInterval(CAboutCredits::kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &CAboutDialog::OnTick);
}

QString CAboutDialog::ProductName() const
{
    return m_product->text();
}

QString CAboutDialog::Version() const
{
    return m_version->text();
}

// One key event can carry no character or several, so each is fed singly. The base class still
// gets the event, as it handles Enter and Escape.
void CAboutDialog::keyPressEvent(QKeyEvent *event)
{
    // Letters reach the box past its OK button, which does not take them.
    for (const QChar ch : event->text())
        m_animation.Feed(ch);
    QDialog::keyPressEvent(event);
}

// The OK button is connected to QDialog::accept, but that slot is virtual, so the click arrives
// here.
void CAboutDialog::accept()
{
    if (m_animation.IsRunning())
        return; // the animation closes the box when it is over
    if (!m_animation.IsArmed()) {
        QDialog::accept();
        return;
    }
    m_animation.Start();
    ShowFrame();
    m_timer.start();
}

// The timer is stopped first, so no later tick can accept a box that was already cancelled.
void CAboutDialog::reject()
{
    m_timer.stop();
    QDialog::reject();
}

void CAboutDialog::OnTick()
{
    if (m_animation.Tick()) {
        ShowFrame();
        return;
    }
    // IsAnimating reads the timer, so it is false again before the box closes. The base accept is
    // called directly because this class's own would test the animation's state again and might
    // not close.
    m_timer.stop();
    ShowFrame();
    QDialog::accept();
}

void CAboutDialog::ShowFrame()
{
    m_credits->setText(m_animation.CreditLine());
    m_spinner->setText(m_animation.Spinner());
}
