#pragma once

#include "util/LanguageFile.h"
#include "util/LanguageText.h"

// The built-in English texts: what the programs show before (or without) a
// language file. They are the English language file (translations/English.lang)
// compiled into the program, so the two never disagree; an id that file lacks
// gives an empty text, as it does from the file.
class CEnglishText : public CLanguageText
{
public:
    QString LoadString(unsigned int nID) const override;
    QString LoadDialogText(unsigned int nDialogID, unsigned int nControlID) const override;

    // The compiled-in English file, parsed once.
    static const CLanguageFile &File();
};
