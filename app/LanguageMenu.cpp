/*
 * Builds the entries of the language popup from a hash of language files. The outer loop over
 * command ids gives the entries their order, because a QHash has no fixed order of its own, and
 * the inner loop looks for the language that carries the id.
 */
#include "app/LanguageMenu.h"

#include "core/MainFrameCommands.h"

#include <QFileInfo>

QList<LANGUAGE_MENU_TEXT> CLanguageMenu::Build(const QHash<quint16, LANGUAGE_DLL> &languages,
                                               quint16 wCurrentLangID,
                                               const std::function<QString(quint16)> &nameOf)
{
    QList<LANGUAGE_MENU_TEXT> entries;
    for (int command = CMainFrameCommands::kFirstLanguageCommand;
         command <= CMainFrameCommands::kLastLanguageCommand; ++command) {
        for (auto it = languages.cbegin(); it != languages.cend(); ++it) {
            if (it->nMenuID != unsigned(command))
                continue;
            LANGUAGE_MENU_TEXT entry;
            entry.nCommand = unsigned(command);
            entry.wLangID = it.key();
            entry.strPath = it->strPath;
            entry.bChecked = it.key() == wCurrentLangID;
            // Without a nameOf function the text stays empty, so the entry takes the notice below.
            entry.strText = nameOf ? nameOf(it.key()) : QString();
            // A file without a name is named by its own language id and file
            // name, so the user can tell which file is damaged.
            if (entry.strText.isEmpty())
                entry.strText = QStringLiteral("(dll %1 corrupt or missing) ").arg(it.key())
                    + QFileInfo(it->strPath).fileName();
            entries.push_back(entry);
            // One entry per command: if two languages carry the same id, the one the hash yields
            // first is taken.
            break;
        }
    }
    return entries;
}
