#pragma once

#include <QDialog>

class QLabel;

// The about box: the product's name and version, and OK.
class CAboutDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kDialogID = 100;
    static constexpr unsigned int kProgramIcon = 128;

    explicit CAboutDialog(QWidget *parent = nullptr);

    QString ProductName() const;
    QString Version() const;

private:
    QLabel *m_product = nullptr;
    QLabel *m_version = nullptr;
};
