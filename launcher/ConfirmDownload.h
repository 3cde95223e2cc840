#pragma once

#include "launcher/LauncherDialogs.h"

#include <QDialog>
#include <QFont>
#include <QString>

class QCheckBox;
class QLabel;
class QRadioButton;

// The ids one language's confirmation dialog uses: its template (the dialog's
// texts in that language's file), its controls (also their object names) and
// the strings of the two choice captions.
struct CONFIRM_TEMPLATE
{
    CONFIRM_LANGUAGE language;
    unsigned int nTemplateID;
    unsigned int nFileNameID;
    unsigned int nHostID;
    unsigned int nFullURLID;
    unsigned int nManagerRadioID;
    unsigned int nBrowserRadioID;
    unsigned int nDontAskID;
    unsigned int nTitleID;
    unsigned int nSubtitleID;
    unsigned int nManagerCaptionID;
    unsigned int nIECaptionID;
    unsigned int nFirefoxCaptionID;
};

// Asks whether the download manager should take a download the user clicked
// in the browser (English; the German and French dialogs are this one with
// their own template). Set the members, then exec(); Cancel reads nothing.
class CConfirmDownload : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kQuestionID = 202;
    static constexpr unsigned int kBannerBitmapID = 200;
    static constexpr unsigned int kIconID = 101;

    explicit CConfirmDownload(QWidget *parent = nullptr);

    int m_nHideChoices = 0;
    int m_nBrowserKind = 0;
    int m_nUseManager = 1;
    int m_nDontAsk = 0;
    QString m_strFileName;
    QString m_strHost;
    QString m_strFullURL;
    QString m_strManagerCaption;
    QString m_strBrowserCaption;

    const CONFIRM_TEMPLATE &Template() const { return m_template; }

    // Fills the controls from the members (run once, when the dialog is first shown).
    void OnInitDialog();
    // Reads the choice and the don't-ask box back, then ends with OK.
    void OnOkClicked();

protected:
    CConfirmDownload(const CONFIRM_TEMPLATE &layout, QWidget *parent);
    void showEvent(QShowEvent *event) override;

private:
    void BuildControls();
    QWidget *BuildBanner();
    QString DialogText(unsigned int controlID) const;
    QString String(unsigned int id) const;

    CONFIRM_TEMPLATE m_template;
    QFont m_titleFont;
    bool m_bInitialised = false;
    int m_valueWidth = 0;
    QLabel *m_title = nullptr;
    QLabel *m_fileName = nullptr;
    QLabel *m_host = nullptr;
    QLabel *m_fullURL = nullptr;
    QRadioButton *m_managerChoice = nullptr;
    QRadioButton *m_browserChoice = nullptr;
    QCheckBox *m_dontAsk = nullptr;
};
