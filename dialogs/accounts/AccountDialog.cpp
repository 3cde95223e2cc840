/*
 * Lets the user enter or change one site account and hands out the values after OK. ApplyOkRule
 * controls the OK button while typing, and accept normalizes the site before it fills the results.
 * The getters return those results, not the live edits, so they stay empty after a cancel.
 */
#include "dialogs/accounts/AccountDialog.h"

#include "dialogs/common/DialogTexts.h"
#include "util/CopyDataCommand.h"
#include "util/LanguageText.h"
#include "util/ResourceIds.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
enum : unsigned int { IDOK = 1, IDCANCEL = 2, IDS_SITE = 1300, IDS_USER = 1301, IDS_PASSWORD = 1302 };

constexpr CDialogTexts Text {CAccountDialog::kDialogId};
} // namespace

CAccountDialog::CAccountDialog(bool editing, const QString &site, const QString &user,
                               const QString &password, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(CLanguageText::Load(editing ? text_ids::kTextEditAccount : text_ids::kTextNewAccount));
    m_site = new QLineEdit(site, this);
    m_pUser = new QLineEdit(user, this);
    m_pPassword = new QLineEdit(password, this);
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_site->setMinimumWidth(280);
    auto *form = new QFormLayout;
    form->addRow(Text(IDS_SITE), m_site);
    form->addRow(Text(IDS_USER), m_pUser);
    form->addRow(Text(IDS_PASSWORD), m_pPassword);
    auto *buttons = new QDialogButtonBox(this);
    m_pOk = buttons->addButton(Text(IDOK), QDialogButtonBox::AcceptRole);
    buttons->addButton(Text(IDCANCEL), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAccountDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAccountDialog::reject);
    for (QLineEdit *edit : {m_site, m_pUser, m_pPassword})
        connect(edit, &QLineEdit::textChanged, this, [this] { ApplyOkRule(); });
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The initial texts were set before the signals were connected, so the rule is applied once
    // here; m_pOk must exist by then.
    ApplyOkRule();
}

// Tests for emptiness without trimming: a site of spaces enables OK, but accept then refuses it.
void CAccountDialog::ApplyOkRule()
{
    m_pOk->setEnabled(!m_site->text().isEmpty() && !m_pUser->text().isEmpty()
                      && !m_pPassword->text().isEmpty());
}

QString CAccountDialog::NormalizeSite(const QString &site)
{
    QString lower = site.trimmed().toLower();
    // https sites too: the engine looks accounts up by the root of every
    // address it downloads.
    if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://"))
        && !lower.startsWith(QLatin1String("ftp://")))
        return {};
    if (!lower.endsWith(QLatin1Char('/')))
        lower += QLatin1Char('/');
    return lower;
}

void CAccountDialog::accept()
{
    const QString site = NormalizeSite(m_site->text());
    if (site.isEmpty()) {
        QMessageBox::warning(this, QString::fromLatin1(kQuarnWindowTitle),
                             CLanguageText::Load(text_ids::kTextTheSiteMustBeginWith));
        // The dialog stays open with the typed text, and the results are untouched.
        return;
    }
    m_site->setText(site);
    // The results are filled before QDialog::accept, so code reacting to its signals can already
    // read them.
    m_strSite = site;
    m_strUserName = m_pUser->text();
    m_password = m_pPassword->text();
    QDialog::accept();
}
