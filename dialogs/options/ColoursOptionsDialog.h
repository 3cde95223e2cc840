#pragma once

#include "dialogs/options/OptionsPage.h"
#include "store/Settings.h"

#include <QColor>

class QToolButton;

// The colours page: the four colours of the bandwidth graph, each with a
// picker that also offers its default colour.
class CColoursOptionsDialog : public COptionsPage
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplate = 315;

    CColoursOptionsDialog(COLOURS_OPTIONS &values, QWidget *parent);
    void ShowValues() override;
    void ReadValues() override { }

    // COLORREF (0x00BBGGRR) and back.
    static QColor ColorOf(uint32_t colorRef);
    static uint32_t ColorRefOf(const QColor &color);

    // A picker's choice: sets the colour and marks changed.
    void SetColour(int row, uint32_t colorRef);

private:
    struct ROW
    {
        unsigned int nID;
        uint32_t COLOURS_OPTIONS::*value;
        uint32_t dwDefault;
    };
    static const ROW kRows[4];

    COLOURS_OPTIONS &m_values;
};
