/*
 * Answers text lookups from one process-wide source; the mutex covers only copying or swapping its
 * pointer, so lookups themselves run unlocked.
 */
#include "util/LanguageText.h"

#include "util/EnglishText.h"

#include <mutex>

namespace {

std::mutex g_sourceLock;

std::shared_ptr<const CLanguageText> &InstalledSource()
{
    static std::shared_ptr<const CLanguageText> source = std::make_shared<CEnglishText>();
    return source;
}

} // namespace

QString CLanguageText::Load(unsigned int nID)
{
    return Source()->LoadString(nID);
}

QString CLanguageText::LoadDialogText(unsigned int, unsigned int) const
{
    return QString();
}

QString CLanguageText::LoadDialog(unsigned int nDialogID, unsigned int nControlID)
{
    const QString text = Source()->LoadDialogText(nDialogID, nControlID);
    // A text present but empty counts as missing too.
    return text.isEmpty() ? CEnglishText::File().GetDialogText(nDialogID, nControlID) : text;
}

std::shared_ptr<const CLanguageText> CLanguageText::SetSource(std::shared_ptr<const CLanguageText> source)
{
    if (!source)
        source = std::make_shared<CEnglishText>();
    std::lock_guard<std::mutex> guard(g_sourceLock);
    // The swap leaves the previous source in the parameter, so it is never destroyed under the
    // lock.
    InstalledSource().swap(source);
    return source;
}

std::shared_ptr<const CLanguageText> CLanguageText::Source()
{
    std::lock_guard<std::mutex> guard(g_sourceLock);
    // The returned copy keeps the source alive if another thread replaces it mid-lookup.
    return InstalledSource();
}
