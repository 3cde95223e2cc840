/*
 * Edits four colours in place in the options passed in, which must therefore outlive the page. The
 * rows table ties each button to its option and default; both menu entries and the button itself
 * end in SetColour, which stores, repaints the swatches and marks the change.
 */
#include "dialogs/options/ColoursOptionsDialog.h"

#include <QColorDialog>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr unsigned int kDefaultColourText = 1209;
constexpr unsigned int kOtherColourText = 1210;
constexpr int kSwatchWidth = 48, kSwatchHeight = 16;

QIcon Swatch(const QColor &color)
{
    QPixmap pixmap(kSwatchWidth, kSwatchHeight);
    pixmap.fill(color);
    return QIcon(pixmap);
}
} // namespace

const CColoursOptionsDialog::ROW CColoursOptionsDialog::kRows[4] = {
    {1205, &COLOURS_OPTIONS::B1Colour, 0x000000},
    {1206, &COLOURS_OPTIONS::B2Colour, 0x428200},
    {1207, &COLOURS_OPTIONS::B3Colour, 0x00FF00},
    {1208, &COLOURS_OPTIONS::B4Colour, 0x00FFFF},
};

// Red is the lowest byte: 0x428200 gives red 0x00, green 0x82 and blue 0x42. ColorRefOf reverses
// this and drops the alpha value.
QColor CColoursOptionsDialog::ColorOf(uint32_t colorRef)
{
    return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

uint32_t CColoursOptionsDialog::ColorRefOf(const QColor &color)
{
    return uint32_t(color.red()) | (uint32_t(color.green()) << 8) | (uint32_t(color.blue()) << 16);
}

CColoursOptionsDialog::CColoursOptionsDialog(COLOURS_OPTIONS &values, QWidget *parent)
    : COptionsPage(kTemplate, 238, 311, parent)
    , m_values(values)
{
    auto *form = new QFormLayout;
    for (int i = 0; i < 4; ++i) {
        const ROW &row = kRows[i];
        auto *button = Add(row.nID, new QToolButton(this));
        // Without this size the swatch would be scaled down to the style's default icon size.
        button->setIconSize(QSize(kSwatchWidth, kSwatchHeight));
        button->setPopupMode(QToolButton::MenuButtonPopup);
        auto *menu = new QMenu(button);
        // i is captured by value because the handlers run long after the loop has ended.
        menu->addAction(Swatch(ColorOf(row.dwDefault)), Text(kDefaultColourText), this,
                        [this, i] { SetColour(i, kRows[i].dwDefault); });
        // Clicks the button, so the menu entry and the button's main part share the colour dialog
        // below.
        menu->addAction(Text(kOtherColourText), button, [button] { button->click(); });
        button->setMenu(menu);
        connect(button, &QToolButton::clicked, this, [this, i] {
            // The dialog starts from the colour stored at that moment. Cancelling returns an
            // invalid colour and leaves the option alone.
            const QColor chosen = QColorDialog::getColor(ColorOf(m_values.*kRows[i].value), this);
            if (chosen.isValid())
                SetColour(i, ColorRefOf(chosen));
        });
        form->addRow(new QLabel(Text(row.nID), this), button);
    }
    Body()->addLayout(form);
    Body()->addStretch(1);
}

void CColoursOptionsDialog::ShowValues()
{
    for (const ROW &row : kRows)
        static_cast<QToolButton *>(Control(row.nID))->setIcon(Swatch(ColorOf(m_values.*row.value)));
}

// A row outside 0 to 3 is ignored before it can index the table. The value is stored first, since
// ShowValues draws the swatches from the options.
void CColoursOptionsDialog::SetColour(int row, uint32_t colorRef)
{
    if (row < 0 || row >= 4)
        return;
    m_values.*kRows[row].value = colorRef;
    ShowValues();
    MarkChanged();
}
