/* The play handles of the process: 32-bit ids that are never 0 and never
 * given twice, each naming one CDecPlay until it is stopped. */
#ifndef PALVEX_DECREGISTRY_H
#define PALVEX_DECREGISTRY_H

#include <stdint.h>

#include <map>
#include <memory>
#include <mutex>

#include "decplay.h"

namespace palvex {

class CDecRegistry {
public:
    /* The one registry (it lives as long as the process). */
    static CDecRegistry &Get();

    /* A fresh id (0 when every id was given). */
    uint32_t NewId();
    void Add(const std::shared_ptr<CDecPlay> &pPlay);
    std::shared_ptr<CDecPlay> Find(uint32_t dwHandle);
    /* Takes the handle out and stops it: 0, DEC_ERR_INVALID_HANDLE, or
     * DEC_ERR_IN_CALLBACK when called inside the handle's own callback or
     * when the wait would close a circle of handles stopping each other
     * from their callbacks. */
    int Stop(uint32_t dwHandle);
    /* Stops every handle (refused inside any callback). */
    int StopAll();

private:
    CDecRegistry() = default;

    std::mutex m_mtx;
    uint32_t m_dwLastId = 0;
    std::map<uint32_t, std::shared_ptr<CDecPlay>> m_mapPlays;
    // A play thread (key) that waits in Stop for another handle (value).
    std::map<uint32_t, uint32_t> m_mapWaits;
};

}  // namespace palvex

#endif
