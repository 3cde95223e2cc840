#pragma once

#include "dialogs/common/LanguageManger.h"

#include <QList>
#include <QString>
#include <functional>

// One entry of the language popup.
struct LANGUAGE_MENU_TEXT
{
    unsigned int nCommand = 0; // the language's menu command
    quint16 wLangID = 0;
    QString strText;       // the language's name, or the notice of a damaged file
    QString strPath;       // the language file (the entry's description)
    bool bChecked = false; // the current language
    bool operator==(const LANGUAGE_MENU_TEXT &) const = default;
};

// The language popup: one entry per language command of the listed range
// whose language has a file, in command order.
class CLanguageMenu
{
public:
    // `nameOf` gives a language's display name (empty when its file has none).
    static QList<LANGUAGE_MENU_TEXT> Build(const QHash<quint16, LANGUAGE_DLL> &languages,
                                           quint16 wCurrentLangID,
                                           const std::function<QString(quint16)> &nameOf);
};
