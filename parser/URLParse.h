#pragma once

// The plain C interface of the video-page parser library (libparse.so).
//
// A parse runs on one thread from URLParseInit to URLParseFree. Strings cross
// as UTF-8: the caller's arguments are only read during the call; strings the
// library returns belong to the handle and stay valid until URLParseFree. An
// index out of range gives an empty string, never a null pointer.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void *URLPARSE_HANDLE;

// A handle for one parse, 0 on failure. `threadId` names the calling thread.
URLPARSE_HANDLE URLParseInit(uint32_t threadId);
// Resolves a page from its URL and HTML; 0 when at least one stream was found.
int32_t URLServerParse(URLPARSE_HANDLE handle, const char *pageUrl, const char *pageHtml);
const char *URLParseGetTitle(URLPARSE_HANDLE handle);
int32_t URLParseGetURLCnt(URLPARSE_HANDLE handle);
const char *URLParseGetITag(URLPARSE_HANDLE handle, int32_t index);
const char *URLParseGetQuality(URLPARSE_HANDLE handle, int32_t index);
const char *URLParseGetType(URLPARSE_HANDLE handle, int32_t index);
const char *URLParseGetURL(URLPARSE_HANDLE handle, int32_t index);
// Frees the parse; a handle this library did not give out is ignored.
void URLParseFree(uint32_t threadId, URLPARSE_HANDLE handle);

// Pointer types for a caller that binds the exports at run time.
typedef URLPARSE_HANDLE (*PFN_URLParseInit)(uint32_t);
typedef int32_t (*PFN_URLServerParse)(URLPARSE_HANDLE, const char *, const char *);
typedef const char *(*PFN_URLParseGetTitle)(URLPARSE_HANDLE);
typedef int32_t (*PFN_URLParseGetURLCnt)(URLPARSE_HANDLE);
typedef const char *(*PFN_URLParseGetStreamText)(URLPARSE_HANDLE, int32_t);
typedef void (*PFN_URLParseFree)(uint32_t, URLPARSE_HANDLE);

// URLServerParse results.
#define URLPARSE_OK 0
#define URLPARSE_NO_STREAM 1
#define URLPARSE_BAD_ARGUMENT 2

#ifdef __cplusplus
}
#endif
