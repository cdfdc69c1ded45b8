/*
 * For tests: what the log shows on the console screen, read without a
 * console. Code that prints through UlxPrintf can be checked with it whether
 * or not the platform was started.
 */
#ifndef ULX_ULXLOGTAP_H
#define ULX_ULXLOGTAP_H

#include "ulx/ulxtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*PFUlxScreenTap)(const char *szText, u32 dwLen, void *pCtx);
/* Every text sent to the screen also goes to pfTap (null removes it); with
 * bAsClient the tap counts as a connected console client. */
void UlxLogSetScreenTap(PFUlxScreenTap pfTap, void *pCtx, BOOL bAsClient);
/* TRUE once every line queued so far has been delivered (or the log is stopped). */
BOOL UlxLogWaitIdle(u32 dwMs);

#ifdef __cplusplus
}

#include <mutex>
#include <string>

/* Collects the screen while it lives. When the platform was not started it
 * counts as started meanwhile: the log is then stopped, so every line is
 * shown at once. */
class CUlxScreenTap {
public:
    explicit CUlxScreenTap(bool bAsClient = false);
    ~CUlxScreenTap();
    CUlxScreenTap(const CUlxScreenTap &) = delete;
    CUlxScreenTap &operator=(const CUlxScreenTap &) = delete;
    /* What was shown since the last call (after the log delivered its queue). */
    std::string Text();

private:
    static void OnText(const char *szText, u32 dwLen, void *pCtx);
    std::mutex m_tLock;
    std::string m_sText;
    bool m_bMarkedStarted;
};
#endif

#endif
