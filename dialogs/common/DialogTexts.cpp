#include "dialogs/common/DialogTexts.h"

#include "dialogs/common/LanguageManger.h"
#include "dialogs/common/LanguagePictures.h"
#include "util/LanguageText.h"

QString CDialogTexts::Load(unsigned int dialogId, unsigned int controlId)
{
    if (const CLanguageManger *manager = CurrentLanguage()) {
        const QString text = manager->GetDialogText(dialogId, controlId);
        if (!text.isEmpty())
            return text;
    }
    // The installed text source, and below it the built-in English file.
    return CLanguageText::LoadDialog(dialogId, controlId);
}
