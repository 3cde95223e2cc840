#pragma once

#include "dialogs/options/OptionsPage.h"
#include "store/Settings.h"

#include <functional>

// The sounds page: for download added, started, failed and completed, a
// switch and a wave file chosen with a file dialog.
class CSoundsOptionsDialog : public COptionsPage
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplate = 153;

    CSoundsOptionsDialog(SOUNDS_OPTIONS &values, QWidget *parent);
    void ShowValues() override;
    void ReadValues() override;

    // Where a row's file comes from (a file dialog by default); an empty
    // answer keeps the file.
    using FileChooser = std::function<QString(QWidget *parent)>;
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    void ChooseFile(int row);

private:
    struct ROW
    {
        unsigned int nCheck, nName, nBrowse;
        QString SOUNDS_OPTIONS::*path;
        uint32_t SOUNDS_OPTIONS::*enabled;
    };
    static const ROW kRows[4];

    SOUNDS_OPTIONS &m_values;
    FileChooser m_chooseFile;
};
