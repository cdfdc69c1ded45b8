// Console shows of the applications and their busy instances.
#include "app/ulxapp.h"
#include "app/ulxpost.h"
#include "ulx/ulxlog.h"
#include "ulx/ulxnode.h"

namespace {
// Prints console listings of applications and their instances, reading live objects and changing
// none of their fields. UlxAppShow walks the application numbers from 1 to ULX_MAX_APP_NUM and
// prints the counters and log settings of each one that exists. UlxInstShowAll walks the same
// range and hands each existing number to UlxInstShow, which can also be called alone for one
// application. Long listings sleep now and then, so that the output comes in portions.
const u32 kAppsPerPause = 33;
const u32 kLinesPerPause = 256;
const u32 kShowPauseMs = 256;
}  // namespace

void UlxAppShow(void)
{
    UlxPrintf(TRUE, TRUE, "dwGloFailDispNode: %d ,dwGloFailPostNode: %d,dwGloFailPostApp: %d\n", UlxGloFailDispNode(),
              UlxGloFailPostNode(), UlxGloFailPostApp());
    u32 dwListed = 0;
    for (u32 dwApp = 1; dwApp <= ULX_MAX_APP_NUM; dwApp++) {
        CApp *pApp = UlxGetApp(dwApp);
        if (pApp == nullptr) {
            continue;
        }
        if (pApp->m_pszName != nullptr) {
            UlxPrintf(TRUE, TRUE, "app %d : \"%s\"", dwApp, pApp->m_pszName);
        } else {
            UlxPrintf(TRUE, TRUE, "app %d :", dwApp);
        }
        UlxPrintf(TRUE, TRUE, "\n\tmaxWaiting = %d\n", pApp->maxWaiting);
        // The fields are read one after another while messages may still be moving, so the figures
        // of one application need not belong to the same instant.
        u32 dwIn = __atomic_load_n(&pApp->msgInCome, __ATOMIC_RELAXED);
        UlxPrintf(TRUE, TRUE, "\tmsgInCome = %d\n", dwIn);
        UlxPrintf(TRUE, TRUE, "\tmsgProcessed = %d\n", pApp->msgProcessed);
        UlxPrintf(TRUE, TRUE, "\tmsgWaitingTop = %d\n", pApp->msgWaitingTop);
        UlxPrintf(TRUE, TRUE, "\tmsgdropped = %d\n", pApp->msgdropped);
        UlxPrintf(TRUE, TRUE, "\tbakmsg = %d\n", pApp->bakmsg);
        UlxPrintf(TRUE, TRUE, "\tscrnLogLevel = 0x%x\n", pApp->scrnLogLevel);
        UlxPrintf(TRUE, TRUE, "\tscrnTraceFlag = 0x%x\n\n", pApp->scrnTraceFlag);
        // Only applications that exist are counted, so the pause comes after the 33rd, 66th and so
        // on listed, whatever their numbers are.
        if (++dwListed % kAppsPerPause == 0) {
            UlxOsSleep(kShowPauseMs);
        }
    }
}

void UlxInstShow(u16 wAppId)
{
    if (wAppId == 0 || wAppId > ULX_MAX_APP_NUM) {
        return;
    }
    CApp *pApp = UlxGetApp(wAppId);
    if (pApp == nullptr) {
        UlxPrintf(TRUE, TRUE, "this application is not exist!\n");
        return;
    }
    UlxPrintf(TRUE, TRUE, "application: %s\n", pApp->Name());
    u32 dwNum = pApp->GetInstanceNumber();
    UlxPrintf(TRUE, TRUE, "Instance num in this application is : %d\n", dwNum);
    u32 dwLines = 0;
    for (u32 i = 1; i <= dwNum; i++) {
        CInstance *pIns = pApp->GetInstance(static_cast<u16>(i));
        // State 0 is left out, so fewer lines than the instance number printed above may follow.
        if (pIns == nullptr || pIns->CurState() == 0) {
            continue;
        }
        // The alias is printed with an explicit length, because it is kept as bytes plus a count
        // and need not end in a zero.
        if (pIns->m_byAliasLen > 0) {
            UlxPrintf(TRUE, TRUE, "App is: %d, instance: %d, alias: %.*s, instance state: %d\n", wAppId, i,
                      static_cast<int>(pIns->m_byAliasLen), reinterpret_cast<const char *>(pIns->m_abyAlias),
                      pIns->CurState());
        } else {
            UlxPrintf(TRUE, TRUE, "App is: %d, instance: %d, instance state: %d\n", wAppId, i, pIns->CurState());
        }
        // The count is raised before the test, so the pause follows the 257th line and counting
        // then starts again from 0.
        if (++dwLines > kLinesPerPause) {
            UlxOsSleep(kShowPauseMs);
            dwLines = 0;
        }
    }
}

void UlxInstShowAll(void)
{
    UlxPrintf(TRUE, TRUE, "\n");
    UlxPrintf(TRUE, TRUE, "print instance info:\n");
    UlxPrintf(TRUE, TRUE, "----------------------------------------\n");
    for (u32 dwApp = 1; dwApp <= ULX_MAX_APP_NUM; dwApp++) {
        if (UlxGetApp(dwApp) == nullptr) {
            continue;
        }
        UlxPrintf(TRUE, TRUE, "the app id is :  %d\n", dwApp);
        UlxInstShow(static_cast<u16>(dwApp));
        UlxPrintf(TRUE, TRUE, "\n\n");
    }
    UlxPrintf(TRUE, TRUE, "\n");
}
