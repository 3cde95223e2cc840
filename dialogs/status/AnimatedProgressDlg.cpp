/*
 * Shows a picture beside a wrapped message. Each show loads and starts the picture, and done()
 * frees it before the dialog ends, so a kept dialog can run again.
 */
#include "dialogs/status/AnimatedProgressDlg.h"
#include "dialogs/common/DialogTexts.h"

#include "dialogs/common/DialogPictures.h"
#include "dialogs/common/LanguagePictures.h"
#include "dialogs/common/PictureEx.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>

namespace {

constexpr unsigned int kMessage = 1241;

} // namespace

CAnimatedProgressDlg::CAnimatedProgressDlg(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(CDialogTexts::Load(kDialogID, 0));
    setWindowIcon(LanguageIcon(kProgramIcon));
    setModal(true);
    auto *row = new QHBoxLayout(this);
    m_picture = new CPictureEx(this);
    row->addWidget(m_picture, 0, Qt::AlignVCenter);
    auto *message = new QLabel(CDialogTexts::Load(kDialogID, kMessage), this);
    message->setWordWrap(true);
    message->setMinimumWidth(220);
    row->addWidget(message, 1);
}

void CAnimatedProgressDlg::showEvent(QShowEvent *event)
{
    // Bytes set through SetAnimationData() win over the picture resource.
    const int loaded =
        m_data.isEmpty() ? m_picture->LoadPictureResource(kAnimationID) : m_picture->LoadPictureData(m_data);
    if (loaded)
        m_picture->ShowPicture();
    // After a failed load the picture is hidden and the message stands alone; a later show that
    // loads makes it visible again.
    m_picture->setVisible(loaded != 0);
    QDialog::showEvent(event);
}

void CAnimatedProgressDlg::done(int result)
{
    m_picture->FreePicture();
    QDialog::done(result);
}
