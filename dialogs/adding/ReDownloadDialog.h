#pragma once

#include <QDialog>

class CSettings;
class QCheckBox;
class QPushButton;

// Asks, before a download runs again, whether its file on disk is deleted
// first. OK: delete and download (Accepted); "Keep the File": Rejected. With
// "do not ask again" ticked the answer becomes the settings' default; the
// close box stores nothing.
class CReDownloadDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kDialogId = 316;
    static constexpr unsigned int IDC_KEEP = 1195;

    explicit CReDownloadDialog(CSettings &settings, QWidget *parent = nullptr);

    QCheckBox *DoNotAskCheck() const { return m_doNotAsk; }
    QPushButton *DeleteButton() const { return m_delete; }
    QPushButton *KeepButton() const { return m_keep; }

private:
    void Answer(bool deleteOriginal);

    CSettings &m_settings;
    QCheckBox *m_doNotAsk = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_keep = nullptr;
};
