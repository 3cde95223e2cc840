#pragma once

#include <functional>

class CQNDownloadDoc;
class CQNDownloadView;
class QWidget;

// What fills the download window's four docking panes: one maker per pane,
// each given the document, the list and the pane's dock as parent. A maker
// that is not set, or that returns null, leaves an empty pane.
struct PANE_FACTORIES
{
    using Maker = std::function<QWidget *(CQNDownloadDoc &doc, CQNDownloadView &view, QWidget *parent)>;
    Maker bandwidth;  // 32773
    Maker properties; // 32774
    Maker preview;    // 32775
    Maker categories; // 32776
};

// The program's own panes.
PANE_FACTORIES DefaultPaneFactories();
