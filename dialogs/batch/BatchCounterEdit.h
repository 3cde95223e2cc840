#pragma once

#include "dialogs/batch/BatchModel.h"

#include <QWidget>

class QLineEdit;
class QToolButton;

// A range edit of the batch pages: at most five characters, digits in numbers
// mode and lower-case letters in letters mode, with an up and a down button.
// Every change of its text, typed or stepped, is announced with Changed().
class CBatchCounterEdit : public QWidget
{
    Q_OBJECT

public:
    explicit CBatchCounterEdit(QWidget *parent = nullptr);

    void SetMode(CBatchModel::COUNTING mode);
    CBatchModel::COUNTING Mode() const { return m_mode; }
    QString Text() const;
    // Shows a text without announcing it.
    void SetText(const QString &text);
    int32_t Value() const { return CBatchModel::ReadCounter(Text(), m_mode); }
    void SetSteppable(bool steppable);
    void SetReadOnly(bool readOnly);
    QLineEdit *Edit() const { return m_edit; }

    // Letters mode keeps only 'a'..'z' (upper case becomes lower case); the
    // caret moves back over what was removed.
    static QString FilterLetters(const QString &text, int &caret);
    // One step up, or down unless the value is 0; false when nothing moved.
    static bool Step(QString &text, bool up, CBatchModel::COUNTING mode);

signals:
    void Changed();

private:
    void OnEdited(const QString &text);
    void OnStep(bool up);

    QLineEdit *m_edit;
    QToolButton *m_up;
    QToolButton *m_down;
    CBatchModel::COUNTING m_mode = CBatchModel::COUNT_NUMBERS;
};
