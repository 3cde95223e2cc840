#pragma once

#include "dialogs/adding/DownloadOptionsPage.h"

class CSettings;
class QCheckBox;

// The batch dialog's options page: what every download of the batch shares
// (folder, login, priority, connections, how they start). It starts from the
// settings and saves nothing.
class CTabAdvancedOptions : public CDownloadOptionsPage
{
    Q_OBJECT

public:
    explicit CTabAdvancedOptions(const CSettings &settings, QWidget *parent = nullptr);

    QString Caption() const;

private:
    QCheckBox *m_notice;
};
