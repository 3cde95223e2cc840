#pragma once

#include "app/PaneFactories.h"

#include <QMainWindow>
#include <array>

class CQNDownloadDoc;
class CQNDownloadView;
class QDockWidget;

// The download window's client: the list of downloads in the middle and the
// four docking panes around it (bandwidth, properties, preview, categories).
// A main window of its own inside the download main window, so that the
// panes' layout is kept apart from the outer window's toolbars. Named layouts
// live in the registry profile: the first start saves the built layout as
// "DefaultLayout", closing saves "CurrentLayout", and a start restores
// "CurrentLayout" when it reads back.
class CQNDownloadChildFrame : public QMainWindow
{
    Q_OBJECT
public:
    enum : int {
        ID_PANE_BANDWIDTH = 32773,
        ID_PANE_PROPERTIES = 32774,
        ID_PANE_PREVIEW = 32775,
        ID_PANE_CATEGORIES = 32776,
    };
    static constexpr int kLayoutVersion = 1;

    CQNDownloadChildFrame(CQNDownloadDoc &doc, PANE_FACTORIES factories, QWidget *parent = nullptr);
    ~CQNDownloadChildFrame() override;

    // Panes, layouts, the list; posts UM_RESUME_STOPPED to the list when
    // AutoResume is set.
    void Create();

    CQNDownloadView *View() const { return m_pView; }
    QDockWidget *Pane(int nPaneID) const;
    // The widget a pane's maker made; null while the pane is empty or not yet shown.
    QWidget *PaneContent(int nPaneID) const;

    // Shows a hidden pane or closes a shown one; only 32773..32775.
    void TogglePane(int nPaneID);
    // Back to the default layout with the three closable panes shown.
    void ResetLayout();
    // After a skin change: the panes draw again with the skin's colours.
    void RefreshPanes();
    bool IsPaneVisible(int nPaneID) const;

    // The layouts in the registry profile; false when missing or refused.
    bool SaveLayout(const QString &name) const;
    bool LoadLayout(const QString &name);
    // Closing: the current layout is kept for the next start.
    void SaveCurrentLayout() const { SaveLayout(QStringLiteral("CurrentLayout")); }

signals:
    void paneVisibilityChanged(int nPaneID, bool bVisible);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void SizePanes();
    QDockWidget *CreatePane(int nPaneID, unsigned int nTitleID, bool bClosable);
    void PlacePanes();
    void EnsurePaneContent(int nPaneID);
    static int PaneIndex(int nPaneID);

    CQNDownloadDoc &m_doc;
    PANE_FACTORIES m_factories;
    CQNDownloadView *m_pView;
    std::array<QDockWidget *, 4> m_panes{};
    std::array<QWidget *, 4> m_contents{};
    // Shown or closed, by pane: a pane tabbed behind another still counts as shown.
    std::array<bool, 4> m_paneVisible{true, true, true, true};
    bool m_bSizePanesOnShow = false; // the built layout's sizes need a laid-out window
};
