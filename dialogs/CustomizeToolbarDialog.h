#pragma once

#include "util/CommandIds.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>
#include <functional>

class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// One group of the commands page: a menu of the window with its commands.
struct TOOLBAR_COMMAND_GROUP
{
    QString strTitle;
    QList<int> commands;
};

// The toolbar customising dialog of the download window (command 35001): the
// window's commands by menu, the toolbar's buttons in order (0 stands for a
// separator), and whether captions show below the icons. The caller reads
// Buttons() and TextBelowIcons() after OK and applies them.
class CCustomizeToolbarDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kDialogID = command_ids::kCustomizeBars;
    using TextOf = std::function<QString(int command)>;
    using IconOf = std::function<QIcon(int command)>;

    CCustomizeToolbarDialog(const QList<TOOLBAR_COMMAND_GROUP> &groups, const QList<int> &buttons,
                            const QList<int> &defaultButtons, bool bTextBelowIcons, TextOf textOf,
                            IconOf iconOf, QWidget *parent = nullptr);

    QList<int> Buttons() const;
    bool TextBelowIcons() const;

    // The steps the buttons take (tests drive them too).
    void SelectGroup(int nGroup);
    void AddCommand(int nCommand);
    void AddSeparator();
    void RemoveSelected();
    void MoveSelected(int nBy);
    void Reset();
    QListWidget *ButtonList() const { return m_buttons; }

private:
    void FillButtons(const QList<int> &buttons);
    QListWidgetItem *MakeButtonItem(int nCommand) const;
    void UpdateButtons();

    QList<TOOLBAR_COMMAND_GROUP> m_groups;
    QList<int> m_defaultButtons;
    TextOf m_textOf;
    IconOf m_iconOf;
    QListWidget *m_groupList = nullptr;
    QListWidget *m_commands = nullptr;
    QListWidget *m_buttons = nullptr;
    QCheckBox *m_textBelow = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_down = nullptr;
};
