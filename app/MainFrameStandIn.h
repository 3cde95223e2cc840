#pragma once

#include <QMainWindow>

// Holds the place of a main window (download or browser side) until that
// window is built: an empty top-level window with the program's title, so the
// program starts, shows the side that start-up chose and can be brought to
// the front. The real windows replace it class by class.
class CMainFrameStandIn : public QMainWindow
{
    Q_OBJECT
public:
    // mode: 1 download window, 0 browser window.
    explicit CMainFrameStandIn(int mode, QWidget *parent = nullptr);
    int Mode() const { return m_nMode; }

private:
    int m_nMode;
};
