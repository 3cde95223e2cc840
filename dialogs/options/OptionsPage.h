#pragma once

#include <QHash>
#include <QIcon>
#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;

// What every page of the options dialog shares: the caption strip with the
// page's title and icon, texts by control id from the language file, and the
// two transfers of its values (to the widgets, from the widgets). Controls are
// named by their id, so tests reach them with findChild.
class COptionsPage : public QWidget
{
    Q_OBJECT
public:
    COptionsPage(unsigned int nTemplateID, unsigned int nTitleID, unsigned int nCaptionIcon, QWidget *parent);

    QString Title() const { return m_strTitle; }

    // The page's values to its widgets, and back.
    virtual void ShowValues() = 0;
    virtual void ReadValues() = 0;

    QWidget *Control(unsigned int nID) const { return m_controls.value(nID); }

    // An icon of the loaded language file; none without a language manager.
    static QIcon LoadIcon(unsigned int nID);

    // Every message box of the options dialog and its pages goes through here,
    // so tests can answer them. The answer given.
    using MessageHook =
        std::function<QMessageBox::StandardButton(const QString &text, QMessageBox::Icon icon)>;
    static QMessageBox::StandardButton
    Message(QWidget *parent, const QString &text, QMessageBox::Icon icon,
            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    // Installs a hook (null: real message boxes); returns the one before.
    static MessageHook SetMessageHook(MessageHook hook);

signals:
    // The user changed a value: the dialog enables Apply.
    void changed();

protected:
    QString Text(unsigned int nControlID) const;
    QVBoxLayout *Body() const { return m_body; }
    void MarkChanged() { emit changed(); }

    QCheckBox *MakeCheck(unsigned int nID);
    QRadioButton *MakeRadio(unsigned int nID);
    QLabel *MakeLabel(unsigned int nID);
    QPushButton *MakeButton(unsigned int nID);
    QLineEdit *MakeEdit(unsigned int nID);
    QSpinBox *MakeNumber(unsigned int nID, int minimum, int maximum);
    template <class T> T *Add(unsigned int nID, T *widget)
    {
        widget->setObjectName(QString::number(nID));
        m_controls.insert(nID, widget);
        return widget;
    }

private:
    unsigned int m_templateID;
    unsigned int m_captionIcon;
    QString m_strTitle;
    QVBoxLayout *m_body = nullptr;
    QHash<unsigned int, QWidget *> m_controls;
};
