#pragma once

#include "dialogs/options/OptionsPage.h"
#include "store/Settings.h"

class QComboBox;

// The connection page: connections per download, downloads at once, retries
// and the user-agent text (an entry of the list, or typed in).
class CConnectionOptionsDialog : public COptionsPage
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplate = 148;

    CConnectionOptionsDialog(CONNECTION_OPTIONS &values, QWidget *parent);
    void ShowValues() override;
    void ReadValues() override;

    // The user picked a list entry; the custom entry empties the text except
    // while the page itself selects it for a stored custom text.
    void OnUserAgentChoice(int index);

private:
    CONNECTION_OPTIONS &m_values;
    QComboBox *m_agents = nullptr;
    bool m_clearCustom = false;
};
