/*
 * Handles of the exported API: 32-bit numbers handed out by a registry, never
 * addresses. A call holds the object while it runs, so a release from another
 * thread destroys it only after that call has returned; a released or unknown
 * handle finds nothing.
 */
#ifndef MEDIAFILE_VXMHANDLES_H
#define MEDIAFILE_VXMHANDLES_H

#include <map>
#include <memory>
#include <mutex>

#include "mediafile/vxmfileif.h"

template <class T> class CVxmHandles {
public:
    /* Takes the object; its handle (never 0). */
    u32 Add(T *p)
    {
        std::lock_guard<std::mutex> tGuard(m_tLock);
        do {
            m_dwNext = m_dwNext == 0xFFFFFFFFu ? 1 : m_dwNext + 1;
        } while (m_mapObjects.count(m_dwNext));
        m_mapObjects[m_dwNext] = std::shared_ptr<T>(p);
        return m_dwNext;
    }
    /* Null for 0 and for a handle that is not (or no longer) listed. */
    std::shared_ptr<T> Find(u32 dwHandle)
    {
        std::lock_guard<std::mutex> tGuard(m_tLock);
        auto it = m_mapObjects.find(dwHandle);
        return it == m_mapObjects.end() ? nullptr : it->second;
    }
    /* Unlists the handle; the object, or null. */
    std::shared_ptr<T> Take(u32 dwHandle)
    {
        std::lock_guard<std::mutex> tGuard(m_tLock);
        auto it = m_mapObjects.find(dwHandle);
        if (it == m_mapObjects.end()) {
            return nullptr;
        }
        std::shared_ptr<T> p = it->second;
        m_mapObjects.erase(it);
        return p;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> tGuard(m_tLock);
        return m_mapObjects.size();
    }

private:
    std::mutex m_tLock;
    std::map<u32, std::shared_ptr<T>> m_mapObjects;
    u32 m_dwNext = 0;
};

CVxmHandles<IVxmFileWriter> &VxmWriterHandles();
CVxmHandles<IVxmFileReader> &VxmReaderHandles();

#endif
