#pragma once

#include "util/LanguageText.h"

// The built-in English texts: what the programs show before (or without) a
// language library. Holds the texts that the code below the windows asks for;
// an id it does not know gives an empty text, as a language library would.
class CEnglishText : public CLanguageText
{
public:
    QString LoadString(unsigned int nID) const override;
};
