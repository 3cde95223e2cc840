/*
 * Declares a page built from a table that pairs control ids with GENERAL_OPTIONS members, editing
 * the caller's values through a reference that must stay valid.
 */
#pragma once

#include "dialogs/options/OptionsPage.h"
#include "store/Settings.h"

// The general page: twelve switches of the general group.
class CGeneralOptionsDialog : public COptionsPage
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplate = 138;

    CGeneralOptionsDialog(GENERAL_OPTIONS &values, QWidget *parent);
    void ShowValues() override;
    void ReadValues() override;

private:
    struct ROW
    {
        unsigned int nID;
        uint32_t GENERAL_OPTIONS::*value;
    };
    static const ROW kRows[12];

    GENERAL_OPTIONS &m_values;
};
