#pragma once

#include "dialogs/categories/CategoryWorkingCopy.h"
#include "dialogs/options/OptionsPage.h"

class QComboBox;

// The categories page: the download folder and the file types of each
// category, edited in a working copy that Apply writes back whole. A file
// type may belong to one category only.
class CCategoryOptionsDialog : public COptionsPage
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplate = 347;

    CCategoryOptionsDialog(CCategoryWorkingCopy &values, QWidget *parent);
    // Fills the category box from the working copy (after it was loaded).
    void ShowValues() override;
    void ReadValues() override { }

    // The user picked another category: the edit shown is committed first; a
    // clash is reported and keeps the category shown.
    void OnCategorySwitch(int index);

private:
    void ShowCategory();

    CCategoryWorkingCopy &m_values;
    QComboBox *m_categories = nullptr;
    bool m_showing = false;
};
