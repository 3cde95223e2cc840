/*
 * Builds a message box of fixed size from two text lines, a picture, a separator and an OK button.
 * Its texts come from the English language file whatever language the confirmation dialog uses.
 * Each label and the button carry their control id as object name.
 */
#include "launcher/InformationDlg.h"

#include "launcher/ConfirmDownload.h"
#include "launcher/LauncherTexts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString Text(unsigned int controlID)
{
    return CLauncherTexts::File(CONFIRM_LANGUAGE::English)
        .GetDialogText(CInformationDlg::kTemplateID, controlID);
}
} // namespace

CInformationDlg::CInformationDlg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QString::number(kTemplateID));
    setWindowTitle(Text(0));
    setWindowIcon(CLauncherTexts::Icon(CConfirmDownload::kIconID));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(20, 14, 20, 10);
    for (unsigned int id : {1001u, 1002u}) {
        // No parent is given: addWidget hands the label to the dialog, which then deletes it.
        auto *line = new QLabel(Text(id));
        line->setObjectName(QString::number(id));
        root->addWidget(line);
    }
    auto *picture = new QLabel;
    picture->setObjectName(QString::number(kPictureID));
    picture->setPixmap(CLauncherTexts::Bitmap(kPictureID));
    root->addWidget(picture, 0, Qt::AlignHCenter);
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    root->addWidget(line);
    auto *ok = new QPushButton(Text(1));
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    root->addWidget(ok, 0, Qt::AlignHCenter);
    // Must come last, since the size hint covers only what the layout holds by then.
    setFixedSize(sizeHint());
}
