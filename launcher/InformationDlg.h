#pragma once

#include <QDialog>

// Tells the user how to switch browser integration on in the main program
// (shown for a video page while capture is off). Its result is not used.
class CInformationDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplateID = 203;
    static constexpr unsigned int kPictureID = 216;

    explicit CInformationDlg(QWidget *parent = nullptr);
};
