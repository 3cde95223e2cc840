#include "dialogs/common/DialogTexts.h"

#include "dialogs/common/LanguageManger.h"
#include "dialogs/common/LanguageSource.h"
#include "util/EnglishText.h"

QString LoadDialogText(unsigned int dialogId, unsigned int controlId)
{
    if (const CLanguageManger *manager = ApplicationLanguage()) {
        const QString text = manager->GetDialogText(dialogId, controlId);
        if (!text.isEmpty())
            return text;
    }
    return CEnglishText::File().GetDialogText(dialogId, controlId);
}

QIcon LoadLanguageIcon(unsigned int id)
{
    if (const CLanguageManger *manager = ApplicationLanguage())
        return manager->LoadIcon(id);
    return {};
}
