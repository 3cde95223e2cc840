#include "dialogs/common/DialogTexts.h"

#include "dialogs/common/LanguageManger.h"
#include "app/QuarnApp.h"
#include "util/EnglishText.h"

QString LoadDialogText(unsigned int dialogId, unsigned int controlId)
{
    if (theApp && theApp->m_pLanguageManager) {
        const QString text = theApp->m_pLanguageManager->GetDialogText(dialogId, controlId);
        if (!text.isEmpty())
            return text;
    }
    return CEnglishText::File().GetDialogText(dialogId, controlId);
}

QIcon LoadLanguageIcon(unsigned int id)
{
    if (theApp && theApp->m_pLanguageManager)
        return theApp->m_pLanguageManager->LoadIcon(id);
    return {};
}
