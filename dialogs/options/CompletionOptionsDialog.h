#pragma once

#include "dialogs/options/OptionsPage.h"
#include "store/Settings.h"

#include <functional>

// The completion page: the download folder, the completion notice, how long
// completed downloads are kept, the virus scanner and what happens when all
// downloads are complete; and removing the completed downloads now.
class CCompletionOptionsDialog : public COptionsPage
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplate = 151;

    // `deleteCompleted` removes the completed downloads (the document's command).
    CCompletionOptionsDialog(COMPLETION_OPTIONS &values, std::function<void()> deleteCompleted,
                             QWidget *parent);
    void ShowValues() override;
    void ReadValues() override;

    // Button 1258: asks, and removes the completed downloads at once on Yes.
    void OnDeleteCompleted();

private:
    void OnTextChanged();
    void UpdateEnabling();

    COMPLETION_OPTIONS &m_values;
    std::function<void()> m_deleteCompleted;
    bool m_showing = false;
};
