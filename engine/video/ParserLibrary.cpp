/*
 * Binds the C exports of libparse.so at run time and runs them as one parse. Load yields either a
 * binding with every pointer set or null, which is why ParseVideoPage calls the pointers
 * unchecked. The service publishes its binding through SetCurrent; a fetch takes it from Current
 * as a shared pointer and must hold it for the whole parse, because the last release unloads the
 * code being called.
 */
#include "engine/video/ParserLibrary.h"

#include "platform/Folders.h"
#include "util/CurrentInstance.h"

#include <dlfcn.h>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

CCurrentInstance<CParserLibrary> g_current;

// The text is copied, so results stay usable after the parse handle that lent them is freed; null
// gives a null string.
QString FromLibrary(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// The library may keep state per thread; it is told the kernel's thread id.
uint32_t CurrentThreadId()
{
    return uint32_t(syscall(SYS_gettid));
}

} // namespace

QString CParserLibrary::DefaultPath()
{
    return platform::Folders::ProgramDir() + QStringLiteral("/libparse.so");
}

std::shared_ptr<CParserLibrary> CParserLibrary::Load(const QString &absolutePath)
{
    if (!absolutePath.startsWith(u'/'))
        return nullptr;
    // RTLD_NOW resolves every undefined symbol here, so a library with unmet dependencies fails to
    // load instead of failing in the middle of a parse.
    void *module = dlopen(absolutePath.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return nullptr;
    std::shared_ptr<CParserLibrary> library(new CParserLibrary);
    library->m_module = module;
    auto bind = [module](auto &pointer, const char *name) {
        pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(dlsym(module, name));
        return pointer != nullptr;
    };
    const bool all = bind(library->m_urlParseInit, "URLParseInit")
        && bind(library->m_urlServerParse, "URLServerParse")
        && bind(library->m_urlParseGetTitle, "URLParseGetTitle")
        && bind(library->m_urlParseGetURLCnt, "URLParseGetURLCnt")
        && bind(library->m_urlParseGetITag, "URLParseGetITag")
        && bind(library->m_urlParseGetQuality, "URLParseGetQuality")
        && bind(library->m_urlParseGetType, "URLParseGetType")
        && bind(library->m_urlParseGetURL, "URLParseGetURL") && bind(library->m_urlParseFree, "URLParseFree");
    if (!all)
        return nullptr; // the destructor unloads it; parsing stays off
    return library;
}

CParserLibrary::~CParserLibrary()
{
    if (m_module)
        dlclose(m_module);
}

std::shared_ptr<CParserLibrary> CParserLibrary::Current()
{
    return g_current.Get();
}

void CParserLibrary::SetCurrent(std::shared_ptr<CParserLibrary> library)
{
    g_current.Set(std::move(library));
}

bool CParserLibrary::ParseVideoPage(const QString &pageUrl, const QString &pageText, QString &title,
                                    std::vector<VIDEO_STREAM> &streams) const
{
    const uint32_t threadId = CurrentThreadId();
    URLPARSE_HANDLE handle = m_urlParseInit(threadId);
    if (!handle)
        return false;
    const QByteArray url = pageUrl.toUtf8();
    const QByteArray html = pageText.toUtf8();
    // Zero means the page resolved; otherwise title and streams keep what the caller passed in.
    // Streams are appended, not replaced.
    const bool resolved = m_urlServerParse(handle, url.constData(), html.constData()) == 0;
    if (resolved) {
        title = FromLibrary(m_urlParseGetTitle(handle));
        const int32_t count = m_urlParseGetURLCnt(handle);
        for (int32_t i = 0; i < count; ++i) {
            streams.push_back(
                {FromLibrary(m_urlParseGetITag(handle, i)), FromLibrary(m_urlParseGetQuality(handle, i)),
                 FromLibrary(m_urlParseGetType(handle, i)), FromLibrary(m_urlParseGetURL(handle, i))});
        }
    }
    // Reached on both outcomes once init gave a handle, with the thread id that init got.
    m_urlParseFree(threadId, handle);
    return resolved;
}
