/*
 * Decides which language manager answers: one set through SetLanguagePictureSource, else the
 * application's own. With neither, CurrentLanguage returns null and the picture lookups give null
 * pictures.
 */
#include "dialogs/common/LanguagePictures.h"

#include "dialogs/common/LanguageManger.h"
#include "dialogs/common/LanguageSource.h"

#include <atomic>

namespace {

std::atomic<const CLanguageManger *> g_source {nullptr};

} // namespace

const CLanguageManger *CurrentLanguage()
{
    if (const CLanguageManger *installed = g_source.load())
        return installed;
    return ApplicationLanguage();
}

QIcon LanguageIcon(unsigned int nID)
{
    const CLanguageManger *manager = CurrentLanguage();
    return manager ? manager->LoadIcon(nID) : QIcon();
}

QPixmap LanguageBitmap(unsigned int nID)
{
    const CLanguageManger *manager = CurrentLanguage();
    return manager ? manager->LoadBitmap(nID) : QPixmap();
}

void SetLanguagePictureSource(const CLanguageManger *pManager)
{
    // Only the pointer is kept, so set null before that manager is destroyed.
    g_source.store(pManager);
}
