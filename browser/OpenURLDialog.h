#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// Asks for an address to open in a new tab (dialog 520): a heading, a line of
// help and the address field (1018). OK with an empty field counts as Cancel.
class COpenURLDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int IDD = 520;
    static constexpr unsigned int IDC_URL = 1018;
    static constexpr unsigned int IDC_HINT = 1125;
    static constexpr unsigned int IDC_HEADING = 1126;
    static constexpr unsigned int IDS_HEADING_FONT = 283;

    explicit COpenURLDialog(const QString &url, QWidget *parent = nullptr);

    QString GetURL() const { return m_strURL; }
    QLineEdit *Edit() const { return m_pEdit; }

public slots:
    void accept() override;

private:
    QString m_strURL;
    QLineEdit *m_pEdit;
};
