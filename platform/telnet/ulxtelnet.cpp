// The console task: the listening socket, the one connected client, its
// login and line editing, and the console output that the log uses as its
// screen.
#include <arpa/inet.h>
#include <ctype.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

#include "core/ulxglobal.h"
#include "node/passivetcp.h"
#include "telnet/ulxtelpriv.h"
#include "telnet/ulxtelwin.h"
#include "ulx/ulxlog.h"
#include "ulx/ulxlogtap.h"
#include "ulx/ulxlogconf.h"

namespace {
const u16 kFallbackFirst = 2500;
const u16 kFallbackLast = 7999;
const int kWaitMs = 300;
const u32 kErrorSleepMs = 500;
const u32 kGreetWaitMs = 1000;
const u32 kByeWaitMs = 500;
const int kSendLimitS = 2;  // a client that stops reading cannot hold the log up for long

enum ELoginState { LOGIN_USER = 1, LOGIN_PASSWORD = 2, LOGIN_DONE = 3 };

struct TTelConsole {
    std::mutex tLock;  // the socket pair, the settings, and one writer at a time
    ULX_SOCKET sListen = ULX_INVALID_SOCKET;
    ULX_SOCKET sClient = ULX_INVALID_SOCKET;
    u16 wReqPort = 0;
    u16 wPort = 0;
    bool bLocalOnly = true;
    // The log's screen lines reach a client only after its login: before it,
    // whoever connected has shown no right to read them.
    bool bLoggedIn = false;
    char achUser[ULX_TEL_USER_LEN] = {};
    char achPassword[ULX_TEL_USER_LEN] = {};
    char achPrompt[ULX_TEL_PROMPT_LEN] = {};
    // used by the console task only
    u32 dwState = LOGIN_USER;
    bool bUserMatched = false;
    TUlxTelFilter tFilter = {};
    char achLine[ULX_TEL_LINE_LEN + 1] = {};
    u32 dwLineLen = 0;
    // Only the running console task closes sockets it may be waiting on; other
    // threads shut them down and leave them here, so that no descriptor number
    // is reused under the task.
    bool bTaskRunning = false;
    u32 dwTaskId = 0;
    ULX_SOCKET asDropped[4] = {ULX_INVALID_SOCKET, ULX_INVALID_SOCKET, ULX_INVALID_SOCKET, ULX_INVALID_SOCKET};
};
TTelConsole g_tTel;

void SendRaw(ULX_SOCKET s, const char *p, size_t nLen)
{
    while (nLen > 0) {
        ssize_t n = send(s, p, nLen, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return;  // the reader side notices a dead client and drops it
        }
        p += n;
        nLen -= static_cast<size_t>(n);
    }
}

// Shut down first, which also wakes a console task waiting on the socket.
void CloseSocket(ULX_SOCKET *ps)
{
    if (*ps == ULX_INVALID_SOCKET) {
        return;
    }
    shutdown(*ps, SHUT_RDWR);
    if (g_tTel.bTaskRunning && UlxOsCurrentThreadId() != g_tTel.dwTaskId) {
        for (ULX_SOCKET &s : g_tTel.asDropped) {
            if (s == ULX_INVALID_SOCKET) {
                s = *ps;
                *ps = ULX_INVALID_SOCKET;
                return;
            }
        }
    }
    close(*ps);
    *ps = ULX_INVALID_SOCKET;
}

void CloseDroppedLocked()
{
    for (ULX_SOCKET &s : g_tTel.asDropped) {
        if (s != ULX_INVALID_SOCKET) {
            close(s);
            s = ULX_INVALID_SOCKET;
        }
    }
}

void CloseClientLocked()
{
    CloseSocket(&g_tTel.sClient);
    g_tTel.bLoggedIn = false;
}

// Sends to the client, each line feed as line feed and carriage return.
void WriteClientLocked(const char *szText, u32 dwLen)
{
    char achOut[1024];
    size_t nOut = 0;
    for (u32 i = 0; i < dwLen; ++i) {
        if (nOut + 2 > sizeof(achOut)) {
            SendRaw(g_tTel.sClient, achOut, nOut);
            nOut = 0;
        }
        achOut[nOut++] = szText[i];
        if (szText[i] == '\n') {
            achOut[nOut++] = '\r';
        }
    }
    SendRaw(g_tTel.sClient, achOut, nOut);
}

// Opens the listening socket on the requested port, else on the first free
// fallback port. Called without the lock: a failed bind logs, and the log
// may write to the console.
ULX_SOCKET OpenListen(u16 wReqPort, u16 *pwPort)
{
    *pwPort = 0;
    ULX_SOCKET s = ULX_INVALID_SOCKET;
    if (wReqPort != 0) {
        s = PassiveTcp(wReqPort);
        if (s != ULX_INVALID_SOCKET) {
            *pwPort = wReqPort;
        }
    }
    for (u32 dwPort = kFallbackFirst; s == ULX_INVALID_SOCKET && dwPort <= kFallbackLast; ++dwPort) {
        s = PassiveTcp(static_cast<u16>(dwPort));
        if (s != ULX_INVALID_SOCKET) {
            *pwPort = static_cast<u16>(dwPort);
        }
    }
    if (s != ULX_INVALID_SOCKET) {
        UlxOsSockSetNonBlocking(s, TRUE);
    }
    return s;
}

// Bytes that go out exactly as they are (echo, end of line).
void SendToClient(const char *p, size_t nLen)
{
    std::lock_guard<std::mutex> tGuard(g_tTel.tLock);
    if (g_tTel.sClient != ULX_INVALID_SOCKET) {
        SendRaw(g_tTel.sClient, p, nLen);
    }
}

void CopySetting(char *achDst, const char *szSrc)
{
    snprintf(achDst, ULX_TEL_USER_LEN, "%s", szSrc != nullptr ? szSrc : "");
}

// The program's file name up to its first dot, as the prompt when none is set.
bool ProgramBaseName(char *achOut, size_t nSize)
{
    char achPath[4096];
    ssize_t n = readlink("/proc/self/exe", achPath, sizeof(achPath) - 1);
    if (n <= 0) {
        return false;
    }
    achPath[n] = '\0';
    const char *pBase = strrchr(achPath, '/');
    pBase = pBase != nullptr ? pBase + 1 : achPath;
    size_t nLen = strcspn(pBase, ".");
    if (nLen == 0) {
        return false;
    }
    snprintf(achOut, nSize, "%.*s", static_cast<int>(nLen), pBase);
    return true;
}

void SendPrompt()
{
    // What the command printed travels through the log queue: let it reach
    // the client before the prompt does (bounded, the log may be busy).
    UlxLogWaitIdle(1000);
    char achPrompt[ULX_TEL_PROMPT_LEN + 4096];
    switch (g_tTel.dwState) {
    case LOGIN_USER:
        UlxTelSend("Username:");
        return;
    case LOGIN_PASSWORD:
        UlxTelSend("Password:");
        return;
    case LOGIN_DONE: {
        char achName[4096];
        {
            std::lock_guard<std::mutex> tGuard(g_tTel.tLock);
            snprintf(achName, sizeof(achName), "%s", g_tTel.achPrompt);
        }
        if (achName[0] == '\0' && !ProgramBaseName(achName, sizeof(achName))) {
            UlxTelSend("\n");
            return;
        }
        snprintf(achPrompt, sizeof(achPrompt), "%s->", achName);
        UlxTelSend(achPrompt);
        return;
    }
    default:
        UlxLog(1, "Ulx Telnet Prompt State error!\n");
    }
}

void ProcessLogin(const char *szLine, u32 dwLen)
{
    if (dwLen >= ULX_TEL_USER_LEN) {
        // The console's answer to this client alone: the log's screen is not
        // yet theirs.
        char achText[64];
        snprintf(achText, sizeof(achText), "Ulx:CMD NAME is too long! dwCmdlen=%d\n", static_cast<int>(dwLen));
        UlxTelSend(achText);
        return;
    }
    std::lock_guard<std::mutex> tGuard(g_tTel.tLock);
    if (g_tTel.dwState == LOGIN_USER) {
        g_tTel.bUserMatched = strcmp(szLine, g_tTel.achUser) == 0;
        g_tTel.dwState = LOGIN_PASSWORD;
    } else if (g_tTel.bUserMatched && strcmp(szLine, g_tTel.achPassword) == 0) {
        g_tTel.dwState = LOGIN_DONE;
        g_tTel.bLoggedIn = true;
    } else {
        g_tTel.bUserMatched = false;
        g_tTel.dwState = LOGIN_USER;
    }
}

void ProcessLine()
{
    g_tTel.achLine[g_tTel.dwLineLen] = '\0';
    if (g_tTel.dwState != LOGIN_DONE) {
        ProcessLogin(g_tTel.achLine, g_tTel.dwLineLen);
        return;
    }
    char *p = g_tTel.achLine;
    while (*p != '\0' && !isalnum(static_cast<unsigned char>(*p))) {
        ++p;
    }
    if (*p != '\0') {
        UlxTelRunLine(p);
    }
}

void ClearLine()
{
    g_tTel.dwLineLen = 0;
    g_tTel.achLine[0] = '\0';
}

void HandleByte(u8 by)
{
    bool bSecret = g_tTel.dwState == LOGIN_PASSWORD;
    switch (by) {
    case 13:
        SendToClient("\r\n", 2);
        ProcessLine();
        ClearLine();
        SendPrompt();
        return;
    case 8:
    case 127:  // what the Backspace key of a Linux telnet client sends
        if (g_tTel.dwLineLen > 0) {
            --g_tTel.dwLineLen;
            if (!bSecret) {
                UlxTelSend("\b \b");
            }
        }
        return;
    case 18:
        UlxTelSend("\nScreen log resumed again.\n");
        UlxResumeScrnLog();
        SendPrompt();
        return;
    case 19:
        UlxTelSend("\nScreen log disabled temporarily. Use ^R to resume it if necessary.\n\n");
        UlxStopScrnLog();
        SendPrompt();
        return;
    case 0:  // telnet sends a bare carriage return as CR NUL
    case 10:
    case 27:
    case 28:
    case 29:
    case 30:
        return;
    default:
        break;
    }
    if (g_tTel.dwLineLen >= ULX_TEL_LINE_LEN) {
        UlxTelSend("\n");
        ProcessLine();
        SendPrompt();
        ClearLine();
        return;
    }
    if (!bSecret) {
        char ch = static_cast<char>(by);
        SendToClient(&ch, 1);
    }
    g_tTel.achLine[g_tTel.dwLineLen++] = static_cast<char>(by);
}

void Greet()
{
    static const u8 s_abyNegotiation[5][3] = {
        {255, 253, 1},   // DO ECHO
        {255, 253, 34},  // DO LINEMODE
        {255, 253, 33},  // DO TOGGLE-FLOW-CONTROL
        {255, 251, 1},   // WILL ECHO
        {255, 251, 3},   // WILL SUPPRESS-GO-AHEAD
    };
    // Sent directly, not through the log, whose screen lines wait for a login.
    UlxResumeScrnLog();
    for (const auto &aby : s_abyNegotiation) {
        SendToClient(reinterpret_cast<const char *>(aby), 3);
    }
    const char *szRule = "*===============================================================\n";
    UlxTelSend(szRule);
#ifdef ULX_VARIANT_RENDIX
    UlxTelSend("Welcome to use the telnet server.\n");
#else
    UlxTelSend("Welcome to use the Telnet Server.\n");
#endif
    UlxTelSend(szRule);
    UlxOsSleep(kGreetWaitMs);
    g_tTel.dwState = LOGIN_USER;
    g_tTel.bUserMatched = false;
    UlxTelFilterReset(&g_tTel.tFilter);
    ClearLine();
    SendPrompt();
}

// Another account on this machine must not reach the console, whose empty
// default login is meant for the developer at their own desk. A peer that
// the socket tables do not list is on another host (allowed only where the
// console was opened beyond loopback); a loopback peer must be listed.
bool PeerIsOurUser(ULX_SOCKET s, const sockaddr_in &tPeer)
{
    uid_t uid = 0;
    if (UlxTelPeerUid(s, &uid)) {
        return uid == geteuid();
    }
    const u32 dwAddr = ntohl(tPeer.sin_addr.s_addr);
    return tPeer.sin_family == AF_INET && (dwAddr >> 24) != 127;
}

void AcceptClient(ULX_SOCKET sListen)
{
    sockaddr_in tPeer{};
    socklen_t nLen = sizeof(tPeer);
    ULX_SOCKET s = accept4(sListen, reinterpret_cast<sockaddr *>(&tPeer), &nLen, SOCK_CLOEXEC);
    if (s < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            UlxOsSleep(kErrorSleepMs);
        }
        return;
    }
    {
        std::lock_guard<std::mutex> tGuard(g_tTel.tLock);
        if (g_tTel.bLocalOnly && (tPeer.sin_family != AF_INET || tPeer.sin_addr.s_addr != htonl(INADDR_LOOPBACK))) {
            static const char s_szRefused[] = "only localhost can telnet,closed by telnetSvr\n";
            SendRaw(s, s_szRefused, sizeof(s_szRefused) - 1);
            close(s);
            return;
        }
        if (!PeerIsOurUser(s, tPeer)) {
            static const char s_szOtherUser[] = "only the program's own user can telnet,closed by telnetSvr\n";
            SendRaw(s, s_szOtherUser, sizeof(s_szOtherUser) - 1);
            close(s);
            return;
        }
        if (g_tTel.sClient != ULX_INVALID_SOCKET) {
            static const char s_szReplaced[] = "another telnet client log in\n";
            SendRaw(g_tTel.sClient, s_szReplaced, sizeof(s_szReplaced) - 1);
            CloseClientLocked();
        }
        timeval tLimit{kSendLimitS, 0};
        setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tLimit, sizeof(tLimit));
        g_tTel.sClient = s;
        g_tTel.bLoggedIn = false;
    }
    Greet();
}

void ReadClient(ULX_SOCKET s)
{
    u8 by = 0;
    ssize_t n = recv(s, &by, 1, 0);
    if (n == 0 || (n < 0 && (errno == ECONNRESET || errno == EBADF || errno == ENOTCONN))) {
        std::lock_guard<std::mutex> tGuard(g_tTel.tLock);
        if (g_tTel.sClient == s) {
            CloseClientLocked();
        }
        return;
    }
    if (n < 0) {
        if (errno != EINTR && errno != EAGAIN) {
            UlxOsSleep(kErrorSleepMs);
        }
        return;
    }
    if (UlxTelFilterByte(&g_tTel.tFilter, by)) {
        HandleByte(by);
    }
}
}  // namespace

BOOL UlxTelInit(u16 wPort)
{
    {
        std::lock_guard<std::mutex> tGuard(g_tTel.tLock);
        g_tTel.wPort = 0;
        g_tTel.bLocalOnly = true;
        g_tTel.wReqPort = wPort;
        CloseSocket(&g_tTel.sListen);
    }
    u16 wActual = 0;
    ULX_SOCKET s = OpenListen(wPort, &wActual);
    if (s == ULX_INVALID_SOCKET) {
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> tGuard(g_tTel.tLock);
        g_tTel.sListen = s;
        g_tTel.wPort = wActual;
    }
    const char *szUser = getenv("ULX_TELNET_USER");
    const char *szPassword = getenv("ULX_TELNET_PASSWORD");
    if (szUser != nullptr || szPassword != nullptr) {
        UlxSetTeleUserPwd(szUser, szPassword);
    }
    UlxCmdRegisterPlatform();
    return TRUE;
}

void *UlxTeleDeamon(void *pParam)
{
    (void)pParam;  // the port is already open; kept as the start-up passes it
    {
        std::lock_guard<std::mutex> tGuard(g_tTel.tLock);
        g_tTel.bTaskRunning = true;
        g_tTel.dwTaskId = UlxOsCurrentThreadId();
    }
    while (!g_tUlx.bQuitting) {
        pollfd atFd[2];
        nfds_t nFds = 0;
        ULX_SOCKET sListen;
        ULX_SOCKET sClient;
        {
            std::lock_guard<std::mutex> tGuard(g_tTel.tLock);
            CloseDroppedLocked();
            sListen = g_tTel.sListen;
            sClient = g_tTel.sClient;
        }
        if (sListen != ULX_INVALID_SOCKET) {
            atFd[nFds++] = pollfd{sListen, POLLIN, 0};
        }
        if (sClient != ULX_INVALID_SOCKET) {
            atFd[nFds++] = pollfd{sClient, POLLIN, 0};
        }
        int nReady = poll(atFd, nFds, kWaitMs);
        if (nReady < 0) {
            if (errno != EINTR) {
                printf("TeleDaemon : Telnet Server Select Error %d!!! \r\n", UlxOsSockLastError());
                fflush(stdout);
                UlxOsSleep(kWaitMs);
            }
            continue;
        }
        for (nfds_t i = 0; i < nFds && nReady > 0; ++i) {
            if (atFd[i].revents == 0) {
                continue;
            }
            if (atFd[i].fd == sListen) {
                AcceptClient(sListen);
                break;  // the client may have been replaced: wait on the new pair
            } else {
                ReadClient(sClient);
            }
        }
    }
    {
        std::lock_guard<std::mutex> tGuard(g_tTel.tLock);
        CloseClientLocked();
        CloseSocket(&g_tTel.sListen);
        CloseDroppedLocked();
        g_tTel.bTaskRunning = false;
    }
    TaskListRemove(&g_tUlx.tTaskList, UlxOsCurrentThreadId());
    printf("UlxTeleDeamon quit succesed\n");
    fflush(stdout);
    return nullptr;
}

u16 UlxTelPort(void)
{
    std::lock_guard<std::mutex> tGuard(g_tTel.tLock);
    return g_tTel.wPort;
}

void UlxTelClose(void)
{
    {
        std::lock_guard<std::mutex> tGuard(g_tTel.tLock);
        CloseClientLocked();
        CloseSocket(&g_tTel.sListen);
    }
    UlxTelCloseWindow();
}

BOOL UlxTelWrite(const char *szText, u32 dwLen)
{
    if (szText == nullptr) {
        return FALSE;
    }
    std::lock_guard<std::mutex> tGuard(g_tTel.tLock);
    if (g_tTel.sClient == ULX_INVALID_SOCKET || !g_tTel.bLoggedIn) {
        return FALSE;
    }
    WriteClientLocked(szText, dwLen);
    return TRUE;
}

// The console's own texts (banner, prompts, echo, answers) go to any client.
void UlxTelSend(const char *szText)
{
    if (szText == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> tGuard(g_tTel.tLock);
    if (g_tTel.sClient != ULX_INVALID_SOCKET) {
        WriteClientLocked(szText, static_cast<u32>(strlen(szText)));
    }
}

BOOL UlxTelClientConnected(void)
{
    std::lock_guard<std::mutex> tGuard(g_tTel.tLock);
    return g_tTel.sClient != ULX_INVALID_SOCKET && g_tTel.bLoggedIn ? TRUE : FALSE;
}

void UlxTelBye(void)
{
    UlxTelSend("\n  bye......\n");
    UlxOsSleep(kByeWaitMs);
    {
        std::lock_guard<std::mutex> tGuard(g_tTel.tLock);
        CloseClientLocked();
    }
    g_tTel.dwState = LOGIN_USER;
    g_tTel.bUserMatched = false;
}

BOOL UlxSetPrompt(const char *szName)
{
    if (szName == nullptr || strlen(szName) >= ULX_TEL_PROMPT_LEN) {
        return FALSE;
    }
    std::lock_guard<std::mutex> tGuard(g_tTel.tLock);
    snprintf(g_tTel.achPrompt, sizeof(g_tTel.achPrompt), "%s", szName);
    return TRUE;
}

BOOL UlxSetTeleUserPwd(const char *szUser, const char *szPassword)
{
    if (szUser != nullptr && strlen(szUser) >= ULX_TEL_USER_LEN) {
        printf("Ulx: telnet username is too long!\n");
        fflush(stdout);
        return FALSE;
    }
    if (szPassword != nullptr && strlen(szPassword) >= ULX_TEL_USER_LEN) {
        printf("Ulx: telnet password is too long!\n");
        fflush(stdout);
        return FALSE;
    }
    std::lock_guard<std::mutex> tGuard(g_tTel.tLock);
    CopySetting(g_tTel.achUser, szUser);
    CopySetting(g_tTel.achPassword, szPassword);
    return TRUE;
}

#ifdef ULX_VARIANT_RENDIX
BOOL UlxSetTeleMode(u32 dwMode)
{
    if (!g_tUlx.bInitd) {
        return FALSE;
    }
    if (dwMode > 2) {
        printf("Unknow mode :%u\n", dwMode);
        fflush(stdout);
        return FALSE;
    }
    u16 wReqPort;
    {
        std::lock_guard<std::mutex> tGuard(g_tTel.tLock);
        if (dwMode == 0) {
            CloseClientLocked();
            CloseSocket(&g_tTel.sListen);
            return TRUE;
        }
        if (dwMode == 1 && !g_tTel.bLocalOnly) {
            CloseClientLocked();
        }
        g_tTel.bLocalOnly = dwMode == 1;
        if (g_tTel.sListen != ULX_INVALID_SOCKET) {
            return TRUE;
        }
        wReqPort = g_tTel.wReqPort;
    }
    u16 wActual = 0;
    ULX_SOCKET s = OpenListen(wReqPort, &wActual);
    if (s == ULX_INVALID_SOCKET) {
        return FALSE;
    }
    std::lock_guard<std::mutex> tGuard(g_tTel.tLock);
    if (g_tTel.sListen != ULX_INVALID_SOCKET) {
        close(s);  // reopened meanwhile by another caller
        return TRUE;
    }
    g_tTel.sListen = s;
    g_tTel.wPort = wActual;
    return TRUE;
}
#endif
