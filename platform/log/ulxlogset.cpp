// Settings shared by both log revisions: thresholds of plain lines, trace
// switches, the screen switch and the platform's event names.
#include <string.h>

#include "core/ulxglobal.h"
#include "log/ulxlogcfg.h"

// Keeps the thresholds, trace flags and switches in the single object g_tUlxLogSet, and copies the
// event names into a table of the caller. Level and trace flag setters end in SetLevels or
// SetTrace, where application 0 means the global fields and 1 to ULX_MAX_APP_NUM are reached
// through pointers supplied by the hook from UlxSetAppLogAccess. Until that hook is installed, a
// setting for a single application is dropped silently. The build variant picks the defaults and
// decides whether trace settings are ignored before the platform has started.
TUlxLogSettings::TUlxLogSettings()
{
#ifdef ULX_VARIANT_RENDIX
    byGlobalScrnLevel = 20;
    byGlobalFileLevel = 20;
    // With 0, UlxLogModuleByNum leaves the "[tid-n]: " part out of its lines.
    byPrefix = 0;
    byRunLogLevel = 5;
#else
    // UlxLog passes a line whose level is not above the threshold: with 11, level 11 is written
    // and level 12 is not.
    byGlobalScrnLevel = 11;
    byGlobalFileLevel = 11;
    byPrefix = 1;
    byRunLogLevel = 8;
#endif
}

TUlxLogSettings g_tUlxLogSet;

namespace {
std::atomic<PFUlxAppLogFields> g_pfAppLogAccess{nullptr};

bool AppFields(u16 wAppId, TUlxAppLogFields &t)
{
    // Loaded once, so the null test and the call see the same pointer even if the hook is replaced
    // in between.
    PFUlxAppLogFields pf = g_pfAppLogAccess.load();
    // Zeroed first, so a field the hook does not fill stays null and the setters skip it.
    memset(&t, 0, sizeof(t));
    return wAppId >= 1 && wAppId <= ULX_MAX_APP_NUM && pf != nullptr && pf(wAppId, &t);
}

enum { kSetFile = 1, kSetScrn = 2 };

void SetLevels(u16 wAppId, int nWhich, u8 byFile, u8 byScrn, bool bNeedInit)
{
    // Only the Rendix ulxsetloglevel passes false here, which lets it set levels before the start.
    if (bNeedInit && !g_tUlx.bInitd) {
        return;
    }
    if (wAppId == 0) {
        // nWhich tells which of the two levels is meant; the other argument is a filler and must
        // not be stored.
        if (nWhich & kSetFile) g_tUlxLogSet.byGlobalFileLevel = byFile;
        if (nWhich & kSetScrn) g_tUlxLogSet.byGlobalScrnLevel = byScrn;
        return;
    }
    TUlxAppLogFields t;
    if (!AppFields(wAppId, t)) {
        return;
    }
    if ((nWhich & kSetFile) && t.pbyFileLevel != nullptr) *t.pbyFileLevel = byFile;
    if ((nWhich & kSetScrn) && t.pbyScrnLevel != nullptr) *t.pbyScrnLevel = byScrn;
}

void SetTrace(u16 wAppId, u16 wFile, u16 wScrn)
{
    // There is no start check here; UlxSetTrcFlag and TraceAll make it before they call.
    if (wAppId == 0) {
        g_tUlxLogSet.wGlbFileTrcFlag = wFile;
        g_tUlxLogSet.wGlbScrnTrcFlag = wScrn;
        return;
    }
    TUlxAppLogFields t;
    if (!AppFields(wAppId, t)) {
        return;
    }
    if (t.pwFileTrcFlag != nullptr) *t.pwFileTrcFlag = wFile;
    if (t.pwScrnTrcFlag != nullptr) *t.pwScrnTrcFlag = wScrn;
}

#ifdef ULX_VARIANT_RENDIX
const bool kTraceNeedsInit = false;
#else
const bool kTraceNeedsInit = true;
#endif

void TraceAll(u16 wFlags)
{
    if (kTraceNeedsInit && !g_tUlx.bInitd) {
        return;
    }
    // Starts at 0 so that the global flags change together with those of each application.
    for (u16 w = 0; w <= ULX_MAX_APP_NUM; w++) {
        SetTrace(w, wFlags, wFlags);
    }
}

void TraceSwitch(std::atomic<u8> &bySwitch, u8 byValue)
{
    if (kTraceNeedsInit && !g_tUlx.bInitd) {
        return;
    }
    bySwitch = byValue;
}

// The event number is the index into the caller's table, so that table must reach at least index
// 547.
const struct {
    u16 wEvent;
    const char *szName;
} kEventNames[] = {
    {255, "ULX_CONFIRM"},       {256, "ULX_POWERON"},       {257, "ULX_SWITCHMASTER"},
    {258, "ULX_SWITCHSLAVE"},   {259, "ULX_OVERFLOW"},      {260, "ULX_EXCEPTION_IND"},
    {261, "ULX_INSNOTEXIST"},   {262, "ULX_DISCONNECT"},    {263, "ULX_BROADCASTACK"},
    {264, "ULX_NODECLOSE"},     {265, "ULX_NETBRAECHO"},    {272, "ULX_NETBRAECHOACK"},
    {288, "ULX_QUIT"},          {289, "ULX_NETSTATEST"},    {290, "ULX_NETSTATESTACK"},
    {291, "ULX_APPCONN_ACK"},   {546, "ULX_COMPRESS_SUPPORT"}, {547, "ULX_COMPRESS_MSG"},
};
}  // namespace

void UlxSetAppLogAccess(PFUlxAppLogFields pfAccess)
{
    g_pfAppLogAccess = pfAccess;
}

void UlxSetFileLogLevel(u16 wAppId, u8 byLevel)
{
    SetLevels(wAppId, kSetFile, byLevel, 0, true);
}

void UlxSetScrnLogLevel(u16 wAppId, u8 byLevel)
{
    SetLevels(wAppId, kSetScrn, 0, byLevel, true);
}

void UlxSetLogLevel(u16 wAppId, u8 byFileLevel, u8 byScrnLevel)
{
    SetLevels(wAppId, kSetFile | kSetScrn, byFileLevel, byScrnLevel, true);
}

void UlxSetTrcFlag(u16 wAppId, u16 wFileTrcFlag, u16 wScrnTrcFlag)
{
    if (kTraceNeedsInit && !g_tUlx.bInitd) {
        return;
    }
    SetTrace(wAppId, wFileTrcFlag, wScrnTrcFlag);
}

#ifdef ULX_VARIANT_RENDIX
void ulxsetloglevel(u32 dwAppId, u32 dwFileLevel, u32 dwScrnLevel)
{
    // Ids must fit 16 bits and levels 8 bits: the casts keep the low bits, so a level of 256 would
    // arrive as 0.
    SetLevels(static_cast<u16>(dwAppId), kSetFile | kSetScrn, static_cast<u8>(dwFileLevel),
              static_cast<u8>(dwScrnLevel), false);
}
#else
void ulxsetloglev(u32 dwAppId, u32 dwFileLevel, u32 dwScrnLevel)
{
    UlxSetLogLevel(static_cast<u16>(dwAppId), static_cast<u8>(dwFileLevel), static_cast<u8>(dwScrnLevel));
}
#endif

void UlxStopScrnLog(void)
{
    g_tUlxLogSet.bScrnLogEnable = 0;
}

void UlxResumeScrnLog(void)
{
    g_tUlxLogSet.bScrnLogEnable = 1;
}

void UlxTrcAllOn(void)
{
    // 7 sets the three low bits in the file and the screen flags alike.
    TraceAll(7);
}

void UlxTrcAllOff(void)
{
    TraceAll(0);
}

void UlxSendTrcOn(void)
{
    TraceSwitch(g_tUlxLogSet.bySendTrc, 1);
}

void UlxSendTrcOff(void)
{
    TraceSwitch(g_tUlxLogSet.bySendTrc, 0);
}

void UlxRcvTrcOn(void)
{
    TraceSwitch(g_tUlxLogSet.byRcvTrc, 1);
}

void UlxRcvTrcOff(void)
{
    TraceSwitch(g_tUlxLogSet.byRcvTrc, 0);
}

void UlxFillEventNames(char **apszTable)
{
    if (apszTable == nullptr) {
        return;
    }
    for (const auto &t : kEventNames) {
        // An old name is freed first, so the table can be filled again. Entries must therefore be
        // null or come from UlxAllocMem.
        if (apszTable[t.wEvent] != nullptr) {
            UlxFreeMem(apszTable[t.wEvent]);
            apszTable[t.wEvent] = nullptr;
        }
        // One more for the terminator: "ULX_QUIT" takes 9 bytes.
        u32 dwLen = static_cast<u32>(strlen(t.szName)) + 1;
        char *p = static_cast<char *>(UlxAllocMem(dwLen));
        // When memory runs out the entry stays null and the loop goes on with the next name.
        if (p != nullptr) {
            memcpy(p, t.szName, dwLen);
            apszTable[t.wEvent] = p;
        }
    }
}

void UlxClearEventNames(char **apszTable)
{
    if (apszTable == nullptr) {
        return;
    }
    // Covers the whole table, so names put there by others are freed too and must also come from
    // UlxAllocMem. Nulling the entries allows a second call.
    for (u32 i = 0; i < ULX_EVENT_NAME_NUM; i++) {
        if (apszTable[i] != nullptr) {
            UlxFreeMem(apszTable[i]);
            apszTable[i] = nullptr;
        }
    }
}
