/*
 * Holds one process-wide source pointer in an atomic and asks that source for its manager anew on
 * each call.
 */
#include "dialogs/common/LanguageSource.h"

#include <atomic>

namespace {

std::atomic<const ILanguageSource *> g_source {nullptr};

} // namespace

void SetLanguageSource(const ILanguageSource *source)
{
    g_source.store(source);
}

const CLanguageManger *ApplicationLanguage()
{
    const ILanguageSource *source = g_source.load();
    return source ? source->LanguageManager() : nullptr;
}
