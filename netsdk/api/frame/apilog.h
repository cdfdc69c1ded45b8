/*
 * The begin and end lines of a device call (module 32, level 2 unless the
 * call names another). A call that logs writes its begin line on entry and
 * its end line once the exchange is done; a call that stops before the
 * exchange writes no end line.
 */
#ifndef NETSDK_API_FRAME_APILOG_H
#define NETSDK_API_FRAME_APILOG_H

#include <stdarg.h>

#include <functional>
#include <string>
#include <utility>

#include "ulx/ulxtypes.h"

/* Room for one formatted line. */
#define API_LOG_LINE_LEN 1024

class CApiLog {
public:
    explicit CApiLog(const char *pszName) : m_pszName(pszName != nullptr ? pszName : ""), m_pszEndFmt(nullptr) {}

    const char *Name() const { return m_pszName; }
    /* The level of the lines written from now on. */
    void SetLevel(u8 byLevel) { m_byLevel = byLevel; }
    /* "[NAME][L:nLine] start" now and "[NAME][L:nLine] nRet=%d" at the end. */
    void BeginAtLine(int nLine);
    /* "[NAME][L:nLine] " and pszText now (in place of "start"); "[NAME][L:nLine] nRet=%d" at the end. */
    void BeginAtLine(int nLine, const char *pszText);
    /* "[NAME] begin" and pszText now; "[NAME] end, nRet=%d" at the end. */
    void Begin(const char *pszText);
    /* A begin line of the call's own form now (none for a null format), and pszEndFmt with nRet at the end. */
    void BeginAs(const char *pszEndFmt, const char *pszBeginFmt, va_list tArgs);
    /* Text the named end line gets after "nRet=%d", made when the line is written (values the call read). */
    void EndTail(std::function<std::string()> fnTail) { m_fnTail = std::move(fnTail); }
    /* Writes the end line (when the call logs) and returns nRet. */
    s32 End(s32 nRet) const;

private:
    const char *m_pszName;
    const char *m_pszEndFmt;
    u8 m_byLevel = 2;
    int m_nLine = 0;
    std::function<std::string()> m_fnTail;
};

#endif
