#pragma once

#include <QString>
#include <memory>

// Where user-interface texts come from, by id. The language manager of the main
// program installs itself here once it has loaded a language library; until then
// (and in programs and tests without one) the built-in English table answers.
// Code below the windows reads every text through CLanguageText::Load.
class CLanguageText
{
public:
    virtual ~CLanguageText() = default;

    // The text with that id; empty when the source has none.
    virtual QString LoadString(unsigned int nID) const = 0;
    // The text of a dialog's control (control 0: the caption); empty when the
    // source has none.
    virtual QString LoadDialogText(unsigned int nDialogID, unsigned int nControlID) const;

    // The text from the installed source.
    static QString Load(unsigned int nID);
    // A dialog control's text from the installed source, else the built-in
    // English one, so a language file that lacks a new control still shows words.
    static QString LoadDialog(unsigned int nDialogID, unsigned int nControlID);

    // Installs a source for the whole process; null goes back to the English table.
    // Returns the source that was installed before, so a caller can put it back.
    static std::shared_ptr<const CLanguageText> SetSource(std::shared_ptr<const CLanguageText> source);
    static std::shared_ptr<const CLanguageText> Source();
};
