/*
 * Keeps the running plays by id and ends them on request. NewId gives the id, Add files the play
 * under it, and Stop or StopAll takes it out before waiting for its thread. One mutex guards the
 * counter, the plays and the waits; it is released before any Join, because a callback on the
 * joined thread may itself call in here and would block for good.
 */
#include "decregistry.h"

#include <vector>

#include "palvex.h"

namespace palvex {

CDecRegistry &CDecRegistry::Get()
{
    // Leaked on purpose: no destructor may run under play threads at exit.
    static CDecRegistry *s_p = new CDecRegistry;
    return *s_p;
}

uint32_t CDecRegistry::NewId()
{
    std::lock_guard<std::mutex> lock(m_mtx);
    // Tested before the increment, so the counter never wraps round to 0 or to an id already
    // given.
    if (m_dwLastId == UINT32_MAX) {
        return 0;
    }
    return ++m_dwLastId;
}

void CDecRegistry::Add(const std::shared_ptr<CDecPlay> &pPlay)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_mapPlays[pPlay->Handle()] = pPlay;
}

std::shared_ptr<CDecPlay> CDecRegistry::Find(uint32_t dwHandle)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    auto it = m_mapPlays.find(dwHandle);
    // The shared pointer keeps the play alive for the caller even if Stop takes it out meanwhile.
    return it == m_mapPlays.end() ? nullptr : it->second;
}

int CDecRegistry::Stop(uint32_t dwHandle)
{
    const uint32_t dwOwn = CDecPlay::CurrentHandle();
    std::shared_ptr<CDecPlay> pPlay;
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        auto it = m_mapPlays.find(dwHandle);
        if (it == m_mapPlays.end()) {
            return DEC_ERR_INVALID_HANDLE;
        }
        if (dwOwn == dwHandle) {
            return DEC_ERR_IN_CALLBACK;
        }
        if (dwOwn != 0) {
            // Handle A's callback stopping B while B's stops A would wait forever.
            for (uint32_t dw = dwHandle; dw != 0;) {
                if (dw == dwOwn) {
                    return DEC_ERR_IN_CALLBACK;
                }
                auto itWait = m_mapWaits.find(dw);
                dw = itWait == m_mapWaits.end() ? 0 : itWait->second;
            }
            // Recorded under the same lock as the check above. With 5 waiting for 7, a Stop(5)
            // from 7's callback walks 5, then 7, meets itself and is refused.
            m_mapWaits[dwOwn] = dwHandle;
        }
        pPlay = it->second;
        m_mapPlays.erase(it);
    }
    pPlay->RequestStop();
    pPlay->Join();
    if (dwOwn != 0) {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_mapWaits.erase(dwOwn);
    }
    return 0;
}

int CDecRegistry::StopAll()
{
    // The swapped map could hold the caller's own play, and a thread cannot join itself.
    if (CDecPlay::CurrentHandle() != 0) {
        return DEC_ERR_IN_CALLBACK;
    }
    std::map<uint32_t, std::shared_ptr<CDecPlay>> mapPlays;
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        mapPlays.swap(m_mapPlays);
    }
    // All asked first, so they wind down side by side.
    for (auto &it : mapPlays) {
        it.second->RequestStop();
    }
    for (auto &it : mapPlays) {
        it.second->Join();
    }
    return 0;
}

}  // namespace palvex
