/*
 * A C program of the SDK's public header alone: it starts the SDK, logs in to
 * the recorder at 127.0.0.1:PORT, sends one pass-through command, reads the
 * channel list, logs out and cleans up. Exit 0 when every step gave what it
 * should; each failure prints one line.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "netsdk.h"

/* Walks one session through the C interface and counts failed checks instead of stopping, so later
   steps still run and the exit code sums them up. The handle filled in by the login carries the
   session through the calls up to the logout, while start and cleanup enclose the whole run. */
static int g_nFailed = 0;

static void Check(int bOk, const char *pszWhat, int nValue)
{
    if (!bOk) {
        printf("FAILED: %s (%d)\n", pszWhat, nValue);
        g_nFailed++;
    }
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        printf("usage: %s PORT\n", argv[0]);
        /* A missing argument exits with 2, apart from the 1 of a failed check. */
        return 2;
    }
    const uint16_t wPort = (uint16_t)atoi(argv[1]);
    int nRet = NET_Init();
    Check(nRet == NET_OK, "NET_Init", nRet);
    nRet = NET_SetCharacterEncoding(CHARACTER_ENCODE_UTF8);
    Check(nRet == NET_OK, "NET_SetCharacterEncoding", nRet);

    /* A made-up handle, used before any login, which the next call must refuse. */
    uint32_t dwHandle = 1;
    char achOut[4096];
    /* Goes in as the buffer's size and comes back as the body's length, so it is set anew before
       each command. */
    int nOutLen = (int)sizeof(achOut);
    nRet = NET_CgiCmd(dwHandle, "/nvrcgi/system/GetCurLang", "", 0, achOut, &nOutLen);
    Check(nRet == ERR_NET_INVALID_HANDLE, "NET_CgiCmd without a session", nRet);

    TNetLoginInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    /* Address and port are both in network order here. */
    tInfo.dwIPv4 = htonl(INADDR_LOOPBACK);
    tInfo.wPort = htons(wPort);
    strcpy(tInfo.szUserName, "admin");
    strcpy(tInfo.szPassword, "Demo@1234");
    tInfo.eLanguage = 4;
    nRet = NET_Login(tInfo, &dwHandle);
    Check(nRet == NET_OK, "NET_Login", nRet);
    nOutLen = (int)sizeof(achOut);
    nRet = NET_CgiCmd(dwHandle, "/nvrcgi/system/GetCurLang", "", 0, achOut, &nOutLen);
    Check(nRet == NET_OK, "NET_CgiCmd", nRet);
    /* The length must equal strlen, so the body is terminated and the terminator is not counted. */
    Check(nOutLen == (int)strlen(achOut) && strstr(achOut, "<GetCurLangResp>") != NULL, "answer body", nOutLen);
    printf("%s\n", achOut);

    TNetNvrChnListParam tParam;
    memset(&tParam, 0, sizeof(tParam));
    tParam.dwNeedMask = NET_CHNLIST_NEED_ALL;
    tParam.nChnIdStart = 1;
    tParam.nChnIdEnd = 16;
    TNetNvrChnInfo atChn[16];
    /* The caller brings the array and its capacity; after the call the same field holds the number
       of channels given. */
    TNetNvrChnList tList = {16, atChn};
    nRet = NET_GetNvrChnList(dwHandle, tParam, &tList);
    Check(nRet == NET_OK, "NET_GetNvrChnList", nRet);
    Check(tList.wChnNum == 16 && atChn[15].nChnId == 16, "channel list", tList.wChnNum);
    printf("channel 1: %s\n", atChn[0].szChnAlias);

    TNetNvrDevInfo tDevInfo;
    nRet = NET_GetNvrDevInfo(dwHandle, &tDevInfo);
    Check(nRet == NET_OK && tDevInfo.szDevSoftVer[0] != '\0', "NET_GetNvrDevInfo", nRet);
    TNetSysBaseParam tBase;
    /* Takes an address and port instead of the session's handle. */
    nRet = NET_GetSysBaseParam(htonl(INADDR_LOOPBACK), htons(wPort), &tBase);
    Check(nRet == NET_OK && tBase.dwLanguage == NET_SYSLANG_ENGLISH, "NET_GetSysBaseParam", nRet);
    printf("device: %s, %s\n", tBase.szDevName, tDevInfo.szDevSoftVer);

    nRet = NET_Logout(dwHandle);
    Check(nRet == NET_OK, "NET_Logout", nRet);

    nRet = NET_Cleanup();
    Check(nRet == NET_OK, "NET_Cleanup", nRet);
    return g_nFailed == 0 ? 0 : 1;
}
