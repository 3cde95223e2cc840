#pragma once

#include "dialogs/batch/BatchModel.h"

#include <QWidget>

class CBatchCounterEdit;
class QLineEdit;
class QRadioButton;

// The batch dialog's rename page: a template for new file names with a counter
// of its own. Its end is not typed: it follows from the start and the number
// of addresses, so every address gets one new name.
class CTabRename : public QWidget
{
    Q_OBJECT

public:
    explicit CTabRename(QWidget *parent = nullptr);

    QString Caption() const;
    QString RenameTemplate() const;
    // Shows a template (the file-name part of a new address template) without
    // announcing it as typed.
    void SetRenameTemplate(const QString &text);
    CBatchModel::COUNTING Mode() const;
    QString Start() const;
    // Shows the end the batch computed.
    void ShowEnd(const QString &end);

    void OnNumbers();
    void OnLetters();

    QLineEdit *TemplateEdit() const { return m_template; }
    CBatchCounterEdit *StartEdit() const { return m_start; }
    CBatchCounterEdit *EndEdit() const { return m_end; }

signals:
    // The template, mode or start changed: new names are made.
    void NamesChanged();

private:
    QLineEdit *m_template;
    QRadioButton *m_numbers;
    QRadioButton *m_letters;
    CBatchCounterEdit *m_start;
    CBatchCounterEdit *m_end;
};
