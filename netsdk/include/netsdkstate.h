/* The per-session state record and the state callback that receives it. */
#ifndef NETSDK_NETSDKSTATE_H
#define NETSDK_NETSDKSTATE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)
typedef struct TNetNvrState {
    uint32_t dwNvrStateMask;
    uint32_t dwRealLogTimeStamp;
    uint32_t dwRealLogNum;
    uint32_t dwSysStatus;
    uint32_t dwNotifyEvtNum;
    uint32_t bFaceSnap;
    char szFaceSnap[128];
    uint32_t bCarSnap;
    char szCarSnap[128];
    uint32_t bAiuCfg;
    char szAiuCfg[128];
    uint32_t bNvrAlm;
    uint32_t bChnAlm;
    char szChnAlm[128];
    char szChnList[512];
    uint32_t bEnableAudCall;
} TNetNvrState;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(TNetNvrState) == 1068, "TNetNvrState is a 1068-byte record");
#else
_Static_assert(sizeof(TNetNvrState) == 1068, "TNetNvrState is a 1068-byte record");
#endif

/* Bits of dwNvrStateMask: what changed on the device since the last report. */
#define NVRSTATE_LOST 0x1u      /* the session was dropped */
#define NVRSTATE_CHN 0x2u       /* channels changed (szChnList); alone: a query failed */
#define NVRSTATE_GROUP 0x10u
#define NVRSTATE_DISK 0x40u
#define NVRSTATE_LOG 0x80u      /* new recent-log entries */
#define NVRSTATE_SYS 0x100u
#define NVRSTATE_NOTIFY 0x200u
#define NVRSTATE_NET 0x400u
#define NVRSTATE_AIU 0x800u
#define NVRSTATE_ALARM 0x1000u
#define NVRSTATE_AUDCALL 0x2000u

/* Runs on the state thread with the session handle and the state record by value; the result is not used. */
typedef int (*PFNvrStateNty)(uint32_t dwHandle, TNetNvrState tState);

#ifdef __cplusplus
}
#endif

#endif
