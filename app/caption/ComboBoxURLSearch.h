#pragma once

#include <QComboBox>
#include <QIcon>
#include <QRect>

// Where a click on the tool bar's address box goes.
enum class URL_SEARCH_CLICK {
    Pass,     // a keyboard activation: passed on as it is
    Mouse,    // on the left icon: the box's own mouse click
    Activate, // on the right ("go") icon: as if activated from the keyboard (runs the box's command)
    Ignore,   // anywhere else: the edit field handles the mouse itself
};

// The rule above; while the tool bar is being customised only keyboard
// activations pass.
URL_SEARCH_CLICK RouteURLSearchClick(bool keyboard, const QPoint &point, const QRect &iconArea,
                                     const QRect &goArea, bool customizing);

// The address box with a search icon on the download window's tool bar
// (command 3036): an editable box with a picture at its left and a "go"
// picture at its right. A click on the right picture runs the command; the box
// keeps no list (opening it shows an empty list and keeps the typed text); its
// hint shows only while it is enabled, empty and not being edited.
class CComboBoxURLSearch : public QComboBox
{
    Q_OBJECT
public:
    static constexpr unsigned int kCommandID = 3036;
    static constexpr unsigned int kLeftIconID = 363;
    static constexpr unsigned int kRightIconID = 364;
    static constexpr int kIconGap = 20;
    static constexpr int kMinimumWidth = 220;

    explicit CComboBoxURLSearch(QWidget *parent = nullptr);

    void SetIcons(const QIcon &left, const QIcon &right);
    // The hint; the box grows to show it whole.
    void SetHint(const QString &hint);
    // While the tool bar is being customised, only keyboard activations act.
    void SetCustomizing(bool on) { m_customizing = on; }
    // Icon and go areas in the edit field's coordinates, as last laid out.
    QRect GetIconArea() const { return m_iconRect; }
    QRect GetGoArea() const { return m_goRect; }
    QIcon GetLeftIcon() const { return m_leftIcon; }
    QIcon GetRightIcon() const { return m_rightIcon; }

    void showPopup() override;

signals:
    // The box's command (kCommandID) with its text: Enter or the go picture.
    void commandActivated(unsigned int commandId, const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void PlaceIcons();
    void UpdateHint();
    // True when the box's own event (focus, Enter) is used up here.
    bool BoxEvent(QEvent *event);

    QIcon m_leftIcon;
    QIcon m_rightIcon;
    QRect m_iconRect;
    QRect m_goRect;
    QString m_hint;
    bool m_customizing = false;
    bool m_editing = false; // the edit field has the focus
};
