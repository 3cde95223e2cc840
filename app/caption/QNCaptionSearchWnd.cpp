/*
 * Wraps the editable box in a plain widget, passes calls on to it and repeats its search signal as
 * its own. No layout ties the two together, so FitCombo has to follow a resize of this widget.
 */
#include "app/caption/QNCaptionSearchWnd.h"

#include "app/caption/QNCaptionComboboxSearch.h"

CQNCaptionSearchWnd::CQNCaptionSearchWnd(QWidget *parent)
    : QWidget(parent)
    , m_combo(new CQNCaptionComboboxSearch(this))
{
    resize(kWidth, kHeight);
    m_combo->setGeometry(0, 0, kWidth, kHeight);
    connect(m_combo, &CQNCaptionComboboxSearch::searchRequested, this, &CQNCaptionSearchWnd::searchRequested);
}

void CQNCaptionSearchWnd::Show()
{
    // Refreshed before showing, since the search type may have changed while hidden; typed text
    // stays.
    ResetPlaceholder(false);
    show();
}

void CQNCaptionSearchWnd::ResetPlaceholder(bool force)
{
    m_combo->ResetPlaceholder(force);
}

void CQNCaptionSearchWnd::RunSearch()
{
    m_combo->RunSearch();
}

QString CQNCaptionSearchWnd::GetText() const
{
    return m_combo->GetText();
}

void CQNCaptionSearchWnd::ClearHistory()
{
    // Clearing the combo box also empties its edit field, so the typed text is saved and put back.
    const QString typed = m_combo->currentText();
    m_combo->clear();
    m_combo->setEditText(typed);
}

int CQNCaptionSearchWnd::LeastWidth() const
{
    return m_combo->LeastWidth();
}

void CQNCaptionSearchWnd::FitCombo(const QRect &rect)
{
    m_combo->setGeometry(0, 0, rect.width(), rect.height());
}
