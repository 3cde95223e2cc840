#pragma once

#include <QDialog>

class QLabel;

// Tells the user which video quality is downloaded when the page offers none
// of the quality asked for. The page fetcher posts the quality; the list view
// shows this notice, so no fetch waits for the user.
class CYouTubeQualitySelectionDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kDialogId = 511;

    explicit CYouTubeQualitySelectionDialog(QWidget *parent = nullptr);

    // The notice: text 421, the quality in capitals, text 422.
    void SetQuality(const QString &quality);
    QString Notice() const { return m_notice; }

private:
    QString m_notice;
    QLabel *m_text = nullptr;
};
