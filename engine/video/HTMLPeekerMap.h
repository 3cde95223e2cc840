#pragma once

#include "util/PointerList.h"

#include <memory>
#include <mutex>
#include <unordered_map>

class CHTMLPeeker;

// The registry of live page fetchers, so that the program can stop every fetch
// when it ends. The application creates the one global map at start-up and
// destroys it at exit, which aborts every fetch still running.
//
// Aborting waits (up to 5 s per fetch); it never happens while the map's lock
// is held, so registering and unregistering never wait for a fetch.
class CHTMLPeekerMap
{
public:
    static constexpr size_t kHashSize = 1193;

    CHTMLPeekerMap();
    ~CHTMLPeekerMap();
    CHTMLPeekerMap(const CHTMLPeekerMap &) = delete;
    CHTMLPeekerMap &operator=(const CHTMLPeekerMap &) = delete;

    // The global map; null before start-up and after exit.
    static std::shared_ptr<CHTMLPeekerMap> Global();
    static void SetGlobal(std::shared_ptr<CHTMLPeekerMap> map);

    void Add(CHTMLPeeker *peeker);
    // Unregisters and stops the peeker's fetch.
    void Remove(CHTMLPeeker *peeker);
    void AbortAll();
    size_t GetCount() const;

private:
    mutable std::mutex m_lock;
    std::unordered_map<void *, CHTMLPeeker *> m_map;
    CPointerList m_list;
};
