// The exported entry points of libparse.so over CPageParser.
#include "parser/URLParse.h"
#include "parser/PageParser.h"

#include <libxml/parser.h>

#include <mutex>
#include <set>
#include <string>

#define URLPARSE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct ParseState
{
    uint32_t threadId = 0;
    CPageParser parser;
};

// Handles given out and not yet freed: a call with any other value is refused
// instead of being dereferenced.
std::mutex g_handlesLock;
// The set holds plain pointers and does not own them: URLParseInit adds a state, and URLParseFree
// takes it out before deleting it.
std::set<ParseState *> g_handles;

// The search compares addresses only, so nothing is read through the handle before it is found.
// The lock covers the set alone and is released on return; the parser behind the handle relies on
// one thread using it at a time.
ParseState *Lookup(URLPARSE_HANDLE handle)
{
    std::lock_guard<std::mutex> guard(g_handlesLock);
    auto *state = static_cast<ParseState *>(handle);
    return g_handles.count(state) ? state : nullptr;
}

// The result points into the parser's own vector, so it is good only while that vector stays
// unchanged. With two streams, indexes 0 and 1 give an entry, while 2 and -1 give null.
const CPageParser::STREAM *StreamAt(URLPARSE_HANDLE handle, int32_t index)
{
    ParseState *state = Lookup(handle);
    if (!state || index < 0 || size_t(index) >= state->parser.Streams().size())
        return nullptr;
    return &state->parser.Streams()[size_t(index)];
}

} // namespace

URLPARSE_EXPORT URLPARSE_HANDLE URLParseInit(uint32_t threadId)
{
    static std::once_flag once;
    // libxml2 wants its global set-up done before several threads use it; callers that arrive
    // together wait here until the first has finished.
    std::call_once(once, [] { xmlInitParser(); });
    // With nothrow, a failed allocation becomes a null handle instead of an exception crossing the
    // C interface.
    auto *state = new (std::nothrow) ParseState;
    if (!state)
        return nullptr;
    state->threadId = threadId;
    std::lock_guard<std::mutex> guard(g_handlesLock);
    g_handles.insert(state);
    return state;
}

URLPARSE_EXPORT int32_t URLServerParse(URLPARSE_HANDLE handle, const char *pageUrl, const char *pageHtml)
{
    ParseState *state = Lookup(handle);
    if (!state || !pageUrl || !pageHtml)
        return URLPARSE_BAD_ARGUMENT;
    // Both C strings become std::string here, which is undefined for a null pointer, hence the
    // checks above.
    if (!state->parser.Parse(pageUrl, pageHtml))
        return URLPARSE_BAD_ARGUMENT;
    return state->parser.Streams().empty() ? URLPARSE_NO_STREAM : URLPARSE_OK;
}

URLPARSE_EXPORT const char *URLParseGetTitle(URLPARSE_HANDLE handle)
{
    ParseState *state = Lookup(handle);
    return state ? state->parser.Title().c_str() : "";
}

URLPARSE_EXPORT int32_t URLParseGetURLCnt(URLPARSE_HANDLE handle)
{
    ParseState *state = Lookup(handle);
    return state ? int32_t(state->parser.Streams().size()) : 0;
}

URLPARSE_EXPORT const char *URLParseGetITag(URLPARSE_HANDLE handle, int32_t index)
{
    const auto *s = StreamAt(handle, index);
    return s ? s->itag.c_str() : "";
}

URLPARSE_EXPORT const char *URLParseGetQuality(URLPARSE_HANDLE handle, int32_t index)
{
    const auto *s = StreamAt(handle, index);
    return s ? s->quality.c_str() : "";
}

URLPARSE_EXPORT const char *URLParseGetType(URLPARSE_HANDLE handle, int32_t index)
{
    const auto *s = StreamAt(handle, index);
    return s ? s->type.c_str() : "";
}

URLPARSE_EXPORT const char *URLParseGetURL(URLPARSE_HANDLE handle, int32_t index)
{
    const auto *s = StreamAt(handle, index);
    return s ? s->url.c_str() : "";
}

URLPARSE_EXPORT void URLParseFree(uint32_t threadId, URLPARSE_HANDLE handle)
{
    (void)threadId; // the library keeps no per-thread state
    auto *state = static_cast<ParseState *>(handle);
    {
        std::lock_guard<std::mutex> guard(g_handlesLock);
        // erase returns 0 for a pointer that is not in the set, null included, so such a call ends
        // before the delete.
        if (!g_handles.erase(state))
            return;
    }
    delete state;
}
