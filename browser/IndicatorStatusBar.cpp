/*
 * Builds a status bar with two fixed panes at its right end, where temporary messages do not cover
 * them. SetProgress drives the first pane and its visibility together.
 */
#include "browser/IndicatorStatusBar.h"

#include <QLabel>
#include <QProgressBar>

CIndicatorStatusBar::CIndicatorStatusBar(QWidget *parent)
    : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar%1").arg(ID_STATUS_BAR));
    setSizeGripEnabled(false);
    m_pProgress = new QProgressBar(this);
    m_pProgress->setObjectName(QStringLiteral("StatusPane%1").arg(ID_PANE_PROGRESS));
    m_pProgress->setFixedWidth(kProgressWidth);
    m_pProgress->setRange(0, 100);
    m_pProgress->setTextVisible(false);
    m_pProgress->setMaximumHeight(14);
    // Hidden to match the initial progress of 0, since SetProgress(0) returns early on a new bar
    // and would not hide it.
    m_pProgress->hide();
    addPermanentWidget(m_pProgress);
    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("StatusPane%1").arg(ID_PANE_EMPTY));
    m_empty->setFixedWidth(kEmptyWidth);
    addPermanentWidget(m_empty);
}

void CIndicatorStatusBar::SetProgress(int progress)
{
    if (progress == m_nProgress)
        return;
    m_nProgress = progress;
    m_pProgress->setValue(progress);
    m_pProgress->setVisible(progress != 0);
}
