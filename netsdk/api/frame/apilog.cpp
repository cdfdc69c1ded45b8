// The begin and end lines of a device call.
#include "api/frame/apilog.h"

#include <stdio.h>

#include "ulx/debuglog.h"

namespace {
const char kNamedEnd[] = "[%s] end, nRet=%d\n";
}  // namespace

void CApiLog::Begin(const char *pszText)
{
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[%s] begin%s\n", m_pszName, pszText != nullptr ? pszText : "");
    m_pszEndFmt = kNamedEnd;
}

void CApiLog::BeginAs(const char *pszEndFmt, const char *pszBeginFmt, va_list tArgs)
{
    if (pszBeginFmt != nullptr) {
        char achLine[API_LOG_LINE_LEN] = "";
        vsnprintf(achLine, sizeof(achLine), pszBeginFmt, tArgs);
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "%s", achLine);
    }
    m_pszEndFmt = pszEndFmt;
}

s32 CApiLog::End(s32 nRet) const
{
    if (m_pszEndFmt == kNamedEnd && m_fnTail) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[%s] end, nRet=%d%s\n", m_pszName, nRet, m_fnTail().c_str());
    } else if (m_pszEndFmt == kNamedEnd) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, kNamedEnd, m_pszName, nRet);
    } else if (m_pszEndFmt != nullptr) {
        char achLine[API_LOG_LINE_LEN];
        snprintf(achLine, sizeof(achLine), m_pszEndFmt, nRet);
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "%s", achLine);
    }
    return nRet;
}
