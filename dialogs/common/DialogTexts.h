#pragma once

#include <QString>

// A dialog's texts from the current language file ([Dialog <id>] sections),
// control 0 being the dialog's caption; a text the file lacks comes from the
// built-in English file. Every window reads a dialog's texts this way:
//
//   constexpr CDialogTexts Text {kDialogId};
//   setWindowTitle(Text(0));
//   new QLabel(Text(IDC_HEADING), this);
class CDialogTexts
{
public:
    constexpr explicit CDialogTexts(unsigned int dialogId)
        : m_dialogId(dialogId)
    {
    }

    QString operator()(unsigned int controlId) const { return Load(m_dialogId, controlId); }
    static QString Load(unsigned int dialogId, unsigned int controlId);

private:
    unsigned int m_dialogId;
};
