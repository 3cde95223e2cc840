#pragma once

#include <QDialog>

class ISystemPower;
class QLabel;
class QPushButton;
class QTimer;

// The half-minute countdown before the computer is powered off once every
// download is done. The OK button counts down "Ok (29)" ... "Ok (0)" once a
// second; the dialog ends with OK by itself at the 31st second. OK (by the
// count or the button) asks the system to power off through ISystemPower;
// Cancel, Escape or the close box end it and nothing happens.
//
// The main window runs it on UM_SHUTDOWN_COMPUTER:
//   CShutdownComputer countdown(&power);
//   if (countdown.exec() == QDialog::Accepted && countdown.PowerOffAccepted()) ... exit
class CShutdownComputer : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kDialogID = 314;
    static constexpr int kSeconds = 30;
    static constexpr int kTickMs = 1000;

    // pPower is not owned and may be null (then OK only ends the dialog).
    // nTickMs 0 starts no timer: the ticks come from OnTimer (tests).
    explicit CShutdownComputer(ISystemPower *pPower, QWidget *parent = nullptr, int nTickMs = kTickMs);

    // One second has passed.
    void OnTimer();
    QPushButton *OkButton() const { return m_ok; }
    // True when the power-off was asked for and the system accepted it.
    bool PowerOffAccepted() const { return m_powerOffAccepted; }

    void done(int result) override;

private:
    ISystemPower *m_power;
    int m_seconds = kSeconds;
    bool m_powerOffAccepted = false;
    QPushButton *m_ok = nullptr;
    QTimer *m_timer = nullptr;
};
