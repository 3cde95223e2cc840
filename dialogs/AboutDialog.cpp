#include "dialogs/AboutDialog.h"
#include "dialogs/common/DialogTexts.h"

#include "dialogs/common/DialogPictures.h"
#include "dialogs/common/LanguagePictures.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char kProductName[] = "Quarn Download Manager";
const char kVersion[] = "6.2.2.3300";
constexpr unsigned int kOk = 1;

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
    texts->addWidget(m_product);
    texts->addWidget(m_version);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    outer->addLayout(row);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(CDialogTexts::Load(kDialogID, kOk), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    outer->addWidget(buttons);
    setMinimumWidth(320);
}

QString CAboutDialog::ProductName() const
{
    return m_product->text();
}

QString CAboutDialog::Version() const
{
    return m_version->text();
}
