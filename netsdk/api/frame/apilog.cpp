// The begin and end lines of a device call.
#include "api/frame/apilog.h"

#include <stdio.h>

#include "ulx/debuglog.h"

namespace {
// Writes a call's begin line at once and remembers in m_pszEndFmt which end line is due; while
// that is null, End writes nothing and just passes nRet through. The two formats below also serve
// as style marks: End compares the stored pointer with their addresses, not their text, so a copy
// of either string would be taken for a format of the call's own.
const char kNamedEnd[] = "[%s] end, nRet=%d\n";
const char kLineEnd[] = "[%s][L:%d] nRet=%d\n";
}  // namespace

void CApiLog::Begin(const char *pszText)
{
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, m_byLevel, "[%s] begin%s\n", m_pszName, pszText != nullptr ? pszText : "");
    m_pszEndFmt = kNamedEnd;
}

void CApiLog::BeginAtLine(int nLine)
{
    m_nLine = nLine;
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, m_byLevel, "[%s][L:%d] start\n", m_pszName, nLine);
    m_pszEndFmt = kLineEnd;
}

void CApiLog::BeginAtLine(int nLine, const char *pszText)
{
    m_nLine = nLine;
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, m_byLevel, "[%s][L:%d] %s", m_pszName, nLine, pszText != nullptr ? pszText : "");
    m_pszEndFmt = kLineEnd;
}

// A null begin format prints nothing but still sets the end line.
void CApiLog::BeginAs(const char *pszEndFmt, const char *pszBeginFmt, va_list tArgs)
{
    if (pszBeginFmt != nullptr) {
        char achLine[API_LOG_LINE_LEN] = "";
        vsnprintf(achLine, sizeof(achLine), pszBeginFmt, tArgs);
        // Printed through "%s" because the formatted arguments may themselves contain percent
        // signs.
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, m_byLevel, "%s", achLine);
    }
    m_pszEndFmt = pszEndFmt;
}

s32 CApiLog::End(s32 nRet) const
{
    // The tail is made only for the named and line styles; an end format of the call's own ignores
    // it.
    if (m_pszEndFmt == kNamedEnd && m_fnTail) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, m_byLevel, "[%s] end, nRet=%d%s\n", m_pszName, nRet, m_fnTail().c_str());
    } else if (m_pszEndFmt == kNamedEnd) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, m_byLevel, kNamedEnd, m_pszName, nRet);
    } else if (m_pszEndFmt == kLineEnd && m_fnTail) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, m_byLevel, "[%s][L:%d] nRet=%d%s\n", m_pszName, m_nLine, nRet,
                      m_fnTail().c_str());
    } else if (m_pszEndFmt == kLineEnd) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, m_byLevel, kLineEnd, m_pszName, m_nLine, nRet);
    } else if (m_pszEndFmt != nullptr) {
        char achLine[API_LOG_LINE_LEN];
        snprintf(achLine, sizeof(achLine), m_pszEndFmt, nRet);
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, m_byLevel, "%s", achLine);
    }
    return nRet;
}
