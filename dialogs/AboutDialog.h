#pragma once

#include "core/AboutCredits.h"

#include <QDialog>
#include <QTimer>

class QLabel;

// The about box: the product's name and version, and OK. A hidden key
// sequence typed while it is open turns OK into a short credits animation,
// after which the box closes; without it OK closes the box at once.
class CAboutDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kDialogID = 100;
    static constexpr unsigned int kProgramIcon = 128;
    // The controls of the animation: the credits line and the spinner.
    static constexpr unsigned int kCreditsControl = 229;
    static constexpr unsigned int kSpinnerControl = 1192;

    explicit CAboutDialog(QWidget *parent = nullptr);

    QString ProductName() const;
    QString Version() const;
    bool IsAnimating() const { return m_timer.isActive(); }

public slots:
    void accept() override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void OnTick();
    void ShowFrame();

    QLabel *m_product = nullptr;
    QLabel *m_version = nullptr;
    QLabel *m_credits = nullptr;
    QLabel *m_spinner = nullptr;
    CAboutCredits m_animation;
    QTimer m_timer; // runs only while the animation does
};
