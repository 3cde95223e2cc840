#include "engine/video/HTMLPeekerMap.h"

#include "engine/video/HTMLPeeker.h"
#include "util/CurrentInstance.h"

namespace {

// A replaced map aborts its fetches as it goes, outside the holder's lock.
CCurrentInstance<CHTMLPeekerMap> g_global;

} // namespace

CHTMLPeekerMap::CHTMLPeekerMap()
{
    m_map.reserve(kHashSize);
}

CHTMLPeekerMap::~CHTMLPeekerMap()
{
    AbortAll();
}

std::shared_ptr<CHTMLPeekerMap> CHTMLPeekerMap::Global()
{
    return g_global.Get();
}

void CHTMLPeekerMap::SetGlobal(std::shared_ptr<CHTMLPeekerMap> map)
{
    g_global.Set(std::move(map));
}

void CHTMLPeekerMap::Add(CHTMLPeeker *peeker)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_map.count(peeker->m_mapKey))
        return;
    if (!m_list.AddTail(peeker))
        return;
    peeker->m_listNode = m_list.GetTailNode();
    m_map[peeker->m_mapKey] = peeker;
}

void CHTMLPeekerMap::Remove(CHTMLPeeker *peeker)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_map.find(peeker->m_mapKey);
        if (it != m_map.end()) {
            m_list.RemoveAt(static_cast<CPointerList::Node *>(peeker->m_listNode));
            peeker->m_listNode = nullptr;
            m_map.erase(it);
        }
    }
    // Outside the lock: stopping a fetch may take seconds.
    peeker->Abort();
}

void CHTMLPeekerMap::AbortAll()
{
    // Take each peeker's fetch state under the lock; a peeker being destroyed
    // meanwhile waits in Remove, and its state stays alive through the copy.
    std::vector<std::shared_ptr<CHTMLPeeker::PEEK_STATE>> states;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        while (!m_list.IsEmpty()) {
            auto *peeker = static_cast<CHTMLPeeker *>(m_list.RemoveHead());
            peeker->m_listNode = nullptr;
            std::lock_guard<std::mutex> stateGuard(peeker->m_stateLock);
            if (peeker->m_state)
                states.push_back(peeker->m_state);
        }
        m_map.clear();
    }
    for (const auto &state : states)
        CHTMLPeeker::AbortState(state);
}

size_t CHTMLPeekerMap::GetCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_map.size();
}
