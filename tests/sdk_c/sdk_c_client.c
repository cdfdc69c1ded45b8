/*
 * A C program of the SDK's public header alone: it starts the SDK, sends one
 * pass-through command to the recorder at 127.0.0.1:PORT and cleans up.
 * Exit 0 when every step gave what it should; each failure prints one line.
 * With SDK_C_TESTKIT the session comes from the test kit's login; without it
 * there is no session, and the call must say so.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "netsdk.h"

#ifdef SDK_C_TESTKIT
int NetTestKitOpenSession(uint16_t wPort, const char *pszUser, const char *pszPassword, uint32_t *pdwHandle);
#endif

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
        return 2;
    }
    const uint16_t wPort = (uint16_t)atoi(argv[1]);
    (void)wPort;
    int nRet = NET_Init();
    Check(nRet == NET_OK, "NET_Init", nRet);
    nRet = NET_SetCharacterEncoding(CHARACTER_ENCODE_UTF8);
    Check(nRet == NET_OK, "NET_SetCharacterEncoding", nRet);

    uint32_t dwHandle = 1;
    char achOut[4096];
    int nOutLen = (int)sizeof(achOut);
#ifdef SDK_C_TESTKIT
    nRet = NetTestKitOpenSession(wPort, "admin", "Demo@1234", &dwHandle);
    Check(nRet == NET_OK, "login", nRet);
    nRet = NET_CgiCmd(dwHandle, "/nvrcgi/system/GetCurLang", "", 0, achOut, &nOutLen);
    Check(nRet == NET_OK, "NET_CgiCmd", nRet);
    Check(nOutLen == (int)strlen(achOut) && strstr(achOut, "<GetCurLangResp>") != NULL, "answer body", nOutLen);
    printf("%s\n", achOut);
#else
    nRet = NET_CgiCmd(dwHandle, "/nvrcgi/system/GetCurLang", "", 0, achOut, &nOutLen);
    Check(nRet == ERR_NET_INVALID_HANDLE, "NET_CgiCmd without a session", nRet);
#endif
    nRet = NET_Cleanup();
    Check(nRet == NET_OK, "NET_Cleanup", nRet);
    return g_nFailed == 0 ? 0 : 1;
}
