#include "dialogs/common/LanguagePictures.h"

#include "dialogs/common/LanguageManger.h"
#include "dialogs/common/LanguageSource.h"
#include "util/EnglishText.h"

#include <atomic>

namespace {

std::atomic<const CLanguageManger *> g_source {nullptr};

const CLanguageManger *Manager()
{
    if (const CLanguageManger *installed = g_source.load())
        return installed;
    return ApplicationLanguage();
}

} // namespace

QIcon LanguageIcon(unsigned int nID)
{
    const CLanguageManger *manager = Manager();
    return manager ? manager->LoadIcon(nID) : QIcon();
}

QPixmap LanguageBitmap(unsigned int nID)
{
    const CLanguageManger *manager = Manager();
    return manager ? manager->LoadBitmap(nID) : QPixmap();
}

QString LanguageDialogText(unsigned int nDialogID, unsigned int nControlID)
{
    // A language file without the text (or none loaded) falls back to English.
    const CLanguageManger *manager = Manager();
    const QString text = manager ? manager->GetDialogText(nDialogID, nControlID) : QString();
    return text.isEmpty() ? CEnglishText::File().GetDialogText(nDialogID, nControlID) : text;
}

void SetLanguagePictureSource(const CLanguageManger *pManager)
{
    g_source.store(pManager);
}
