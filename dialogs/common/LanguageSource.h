#pragma once

class CLanguageManger;

// Where the dialogs find the program's loaded language. The application object
// implements it and hands itself over once it exists; until then (tests, early
// start) there is none and the dialogs read the built-in English file.
class ILanguageSource
{
public:
    virtual ~ILanguageSource() = default;

    // Null while no language is loaded.
    virtual const CLanguageManger *LanguageManager() const = 0;
};

// Not owned; null takes it back.
void SetLanguageSource(const ILanguageSource *source);
// The installed source's manager; null without one.
const CLanguageManger *ApplicationLanguage();
