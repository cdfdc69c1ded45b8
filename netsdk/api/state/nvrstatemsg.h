/* The recorder state question of the keep-alive and its answer. */
#ifndef NETSDK_API_STATE_NVRSTATEMSG_H
#define NETSDK_API_STATE_NVRSTATEMSG_H

#include "netsdkstate.h"
#include "ulx/ulxtypes.h"

#define NVRSTATE_BUF_LEN 4096
#define NVRSTATE_PATH "/nvrcgi/system/State"

/* The whole request (head and envelope) into NVRSTATE_BUF_LEN bytes; false when it cannot be formed. */
bool BuildXmlQueryNvrState(const char *pszAuthInfo, char *pszXmlOut, u32 dwLogTimeStamp);

/*
 * Parses the answer into the cleared state record, the recent-log time stamp
 * and count and the notify-event value (each left unchanged when absent).
 * False on a missing pointer, text that is not XML
 * or a missing StateResp, Chn, Group or RecentLog; the record then holds what
 * was filled up to there.
 */
bool ParseXmlQueryNvrState(u32 *pdwNormalLogNum, int *pnNotifyEvt, const char *pszBuf, TNetNvrState *ptNvrState,
                           u32 *pdwLogTimeStamp);

#endif
