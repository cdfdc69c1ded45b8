// The exported comparison alarm-log searches.
#include "api/analysis/alarmlogxml.h"
#include "api/frame/apicall.h"

// Runs two alarm-log searches, one general and one for cars, as the same kind of chain. Both send
// kOpAlarmLogSearch, so what separates them is the builder that writes the condition and the
// parser that fills the list. A builder and parser therefore have to be changed as a pair.
int NET_LogAlarmSearch(uint32_t dwHandle, TNetAlarmLogCfg tCfg, TNetAlarmLogList *ptList)
{
    return CApiCall("NET_AlarmLogSearch", dwHandle)
        .LogLevel(4)
        .Logged()
        .Check(ptList != nullptr)
        .Get(
            kOpAlarmLogSearch,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlAlarmLogSearch(pszAuth, pszBuf, nLen, &tCfg);
            },
            [&](char *pszAnswer) { return ParseXmlAlarmLogSearch(pszAnswer, ptList); });
}

int NET_CarLogAlarmSearch(uint32_t dwHandle, TNetCarAlarmLogCfg tCfg, TNetCarAlarmLogList *ptList)
{
    return CApiCall("NET_CarLogAlarmSearch", dwHandle)
        .LogLevel(4)
        .Logged()
        .Check(ptList != nullptr)
        .Get(
            kOpAlarmLogSearch,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // The op is the one NET_LogAlarmSearch uses, so the car condition reaches the
                // device only through what this builder writes.
                return BuildXmlCarAlarmLogSearch(pszAuth, pszBuf, nLen, &tCfg);
            },
            [&](char *pszAnswer) { return ParseXmlCarAlarmLogSearch(pszAnswer, ptList); });
}
