#pragma once

#include <QDialog>

class CPictureEx;

// The small modal wait dialog with an animation, shown while the download
// window has a long job done for it (a deleted download's file being shredded).
//
// The main window builds one and keeps it. On UM_SHOW_PROGRESS_DIALOG it opens
// it with open() (no loop inside the message's handler); on UM_CLOSE_PROGRESS_DIALOG it calls
// done(QDialog::Accepted) when IsRunning(), and ignores the close otherwise (it came before the dialog was
// shown). Each run loads and starts the animation again; the animation stops when the dialog ends. Without
// its picture it still shows.
class CAnimatedProgressDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kDialogID = 320;
    static constexpr unsigned int kAnimationID = 346; // [Bitmaps]
    static constexpr unsigned int kProgramIcon = 128;

    explicit CAnimatedProgressDlg(QWidget *parent = nullptr);

    bool IsRunning() const { return isVisible(); }
    CPictureEx *Picture() const { return m_picture; }
    // The animation's bytes for the next run instead of the language file's
    // picture (tests, a skin's own animation); empty: the language file's.
    void SetAnimationData(const QByteArray &data) { m_data = data; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    CPictureEx *m_picture = nullptr;
    QByteArray m_data;
};
