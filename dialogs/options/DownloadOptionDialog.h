#pragma once

#include "dialogs/options/OptionsPage.h"
#include "store/Settings.h"

class QButtonGroup;
class QComboBox;

// The download page: how new downloads start, the status window, sorting by
// category, the default priority and the video quality. ReDownloadDeleteOrg
// has no control here.
class CDownloadOptionDialog : public COptionsPage
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplate = 505;

    CDownloadOptionDialog(DOWNLOAD_OPTIONS &values, QWidget *parent);
    void ShowValues() override;
    void ReadValues() override;

private:
    DOWNLOAD_OPTIONS &m_values;
    QButtonGroup *m_startGroup = nullptr;
    QComboBox *m_priority = nullptr;
    QComboBox *m_quality = nullptr;
};
