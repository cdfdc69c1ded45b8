// Only async-signal-safe calls run in the handler: no stdio, no malloc, no
// locale. Everything the handler needs is prepared at install.
#include "crashreport.h"

#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>

namespace {

// Writes a text report when the process receives a fatal signal, then lets the signal take its
// default action. InstallExceptionFilter has to run first: it fills the folder, the UTC offset and
// the alternate stack that the handler relies on, and registers the handler last. On a crash the
// first thread to arrive writes signal, registers, backtrace and memory map through CSafeOut into
// a new file. Addresses are resolved to a module and offset from /proc/self/maps.
// LockExceptionFilter registers the handlers again later.
const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
const size_t kFolderMax = 4096;
const int kMaxFrames = 64;
const size_t kAltStackSize = 128 * 1024;

char g_szFolder[kFolderMax];
long g_lUtcOffset = 0;
bool g_bInstalled = false;
std::atomic<int> g_nCrashing{0};
alignas(16) char g_AltStack[kAltStackSize];

// A small fixed-size text buffer flushed to a descriptor: the handler cannot
// use snprintf.
class CSafeOut {
public:
    explicit CSafeOut(int fd) : m_fd(fd) {}
    // Text reaches the descriptor when the buffer is full or the object is destroyed. Two writers
    // on one descriptor keep their order only if the first is gone before the second flushes.
    ~CSafeOut() { Flush(); }
    CSafeOut &Str(const char *sz)
    {
        while (*sz) {
            Put(*sz++);
        }
        return *this;
    }
    CSafeOut &Dec(long long llValue)
    {
        char szDigits[24];
        int n = 0;
        // Negating in unsigned arithmetic also works for the smallest long long, whose positive
        // value would overflow.
        unsigned long long ull = llValue < 0 ? 0ULL - (unsigned long long)llValue : (unsigned long long)llValue;
        do {
            szDigits[n++] = (char)('0' + ull % 10);
            ull /= 10;
        } while (ull);
        if (llValue < 0) {
            Put('-');
        }
        while (n) {
            Put(szDigits[--n]);
        }
        return *this;
    }
    // nMinDigits pads with zeros and must not exceed 16, the size of szDigits: Hex(0x1f, 4) gives
    // 0x001f.
    CSafeOut &Hex(uint64_t ullValue, int nMinDigits = 1)
    {
        char szDigits[16];
        int n = 0;
        do {
            szDigits[n++] = "0123456789abcdef"[ullValue & 0xF];
            ullValue >>= 4;
        } while (ullValue || n < nMinDigits);
        Str("0x");
        while (n) {
            Put(szDigits[--n]);
        }
        return *this;
    }
    CSafeOut &Raw(const char *p, size_t n)
    {
        while (n--) {
            Put(*p++);
        }
        return *this;
    }
    void Flush()
    {
        size_t nDone = 0;
        while (nDone < m_nLen) {
            ssize_t n = write(m_fd, m_szBuf + nDone, m_nLen - nDone);
            // An interrupted or partial write is continued. Another failure drops the rest, and
            // clearing m_nLen below means Put has room again either way.
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            nDone += (size_t)n;
        }
        m_nLen = 0;
    }

private:
    void Put(char c)
    {
        if (m_nLen == sizeof(m_szBuf)) {
            Flush();
        }
        m_szBuf[m_nLen++] = c;
    }
    int m_fd;
    size_t m_nLen = 0;
    char m_szBuf[1024];
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(long long llDays, long long &llYear, unsigned &uMonth, unsigned &uDay)
{
    // Counting from 0000-03-01 puts the leap day at the end of a year, so one formula serves all
    // months. Day 19782 becomes 739250: llEra 5, uDoe 8765, uYoe 23, uDoy 365, uMp 11, which gives
    // 29 February 2024.
    llDays += 719468;
    // Division truncates toward zero; the shift makes negative day counts round down, so that uDoe
    // stays within 0 to 146096.
    const long long llEra = (llDays >= 0 ? llDays : llDays - 146096) / 146097;
    const unsigned uDoe = (unsigned)(llDays - llEra * 146097);
    const unsigned uYoe = (uDoe - uDoe / 1460 + uDoe / 36524 - uDoe / 146096) / 365;
    const unsigned uDoy = uDoe - (365 * uYoe + uYoe / 4 - uYoe / 100);
    const unsigned uMp = (5 * uDoy + 2) / 153;
    uDay = uDoy - (153 * uMp + 2) / 5 + 1;
    uMonth = uMp < 10 ? uMp + 3 : uMp - 9;
    llYear = (long long)uYoe + llEra * 400 + (uMonth <= 2);
}

// Appends without zero padding or terminator and returns the new length, keeping one byte free for
// the terminator. A result of 0 means the number did not fit; success cannot give 0, as at least
// one digit is written.
size_t AppendDec(char *szBuf, size_t nPos, size_t nBufLen, long long llValue)
{
    char szDigits[24];
    int n = 0;
    unsigned long long ull = llValue < 0 ? 0ULL - (unsigned long long)llValue : (unsigned long long)llValue;
    do {
        szDigits[n++] = (char)('0' + ull % 10);
        ull /= 10;
    } while (ull);
    if (llValue < 0) {
        szDigits[n++] = '-';
    }
    while (n) {
        if (nPos + 1 >= nBufLen) {
            return 0;
        }
        szBuf[nPos++] = szDigits[--n];
    }
    return nPos;
}

const char *SignalName(int nSig)
{
    switch (nSig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

// Copies a file (here /proc/self/maps) into the report.
void CopyFile(const char *szPath, int fdOut)
{
    const int fd = open(szPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    char szBuf[4096];
    for (;;) {
        // Files under /proc report a size of 0, so the copy runs until read returns nothing.
        ssize_t n = read(fd, szBuf, sizeof(szBuf));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        CSafeOut(fdOut).Raw(szBuf, (size_t)n);
    }
    close(fd);
}

// Parses a hex number; advances p.
uint64_t ParseHex(const char *&p, const char *pEnd)
{
    // Takes lower-case digits, as /proc writes them, and leaves p on the first other character.
    uint64_t ull = 0;
    for (; p < pEnd; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            ull = ull * 16 + (uint64_t)(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            ull = ull * 16 + (uint64_t)(c - 'a' + 10);
        } else {
            break;
        }
    }
    return ull;
}

// For each address, the mapped file and the offset from its load base (the
// start of its mapping at file offset 0), from one pass over /proc/self/maps.
// For position-independent files that is the address addr2line takes.
void WriteFrames(int fdOut, void *const *ppFrames, int nFrames)
{
    const char *aszModule[kMaxFrames];
    // Static to keep 16 KB off the alternate stack. nFrames must not exceed kMaxFrames, the size
    // of all three arrays.
    static char s_szNames[kMaxFrames][256];
    uint64_t aullOffset[kMaxFrames];
    for (int i = 0; i < nFrames; ++i) {
        aszModule[i] = nullptr;
        aullOffset[i] = 0;
    }
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        static char s_szLine[8192];
        static char s_szBasePath[256];
        size_t nBasePathLen = 0;
        uint64_t ullBase = 0;
        size_t nLen = 0;
        bool bEof = false;
        while (!bEof || nLen) {
            if (!bEof && nLen < sizeof(s_szLine)) {
                ssize_t n = read(fd, s_szLine + nLen, sizeof(s_szLine) - nLen);
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n <= 0) {
                    bEof = true;
                } else {
                    nLen += (size_t)n;
                }
            }
            char *pNl = (char *)memchr(s_szLine, '\n', nLen);
            // Without a newline, the whole buffer counts as a line at end of file or when the
            // buffer is full, since no further read could complete it. Otherwise 0 asks for more
            // input.
            const size_t nLine = pNl ? (size_t)(pNl - s_szLine) : (bEof || nLen == sizeof(s_szLine) ? nLen : 0);
            if (!pNl && nLine == 0) {
                continue;
            }
            // "start-end perms offset dev inode   path"
            const char *p = s_szLine;
            const char *pEnd = s_szLine + nLine;
            const uint64_t ullStart = ParseHex(p, pEnd);
            ++p;
            const uint64_t ullEnd = ParseHex(p, pEnd);
            int nField = 0;
            uint64_t ullFileOff = 0;
            // Steps over perms, offset, dev and inode, reading the offset as field 1, so that p
            // ends up before the path.
            while (p < pEnd && nField < 4) {
                while (p < pEnd && *p == ' ') {
                    ++p;
                }
                if (nField == 1) {
                    ullFileOff = ParseHex(p, pEnd);
                }
                while (p < pEnd && *p != ' ') {
                    ++p;
                }
                ++nField;
            }
            while (p < pEnd && *p == ' ') {
                ++p;
            }
            const size_t nPath = (size_t)(pEnd - p);
            // Lines come in ascending address order, so the start of a file's offset 0 mapping can
            // serve as the base for the lines of the same path that follow.
            if (p < pEnd && *p == '/' && ullFileOff == 0 && nPath <= sizeof(s_szBasePath)) {
                memcpy(s_szBasePath, p, nPath);
                nBasePathLen = nPath;
                ullBase = ullStart;
            }
            const bool bBaseKnown = nPath == nBasePathLen && memcmp(p, s_szBasePath, nPath) == 0;
            if (p < pEnd && *p == '/') {
                for (int i = 0; i < nFrames; ++i) {
                    const uint64_t ullAddr = (uint64_t)(uintptr_t)ppFrames[i];
                    if (!aszModule[i] && ullAddr >= ullStart && ullAddr < ullEnd) {
                        size_t n = (size_t)(pEnd - p);
                        if (n >= sizeof(s_szNames[i])) {
                            n = sizeof(s_szNames[i]) - 1;
                        }
                        memcpy(s_szNames[i], p, n);
                        s_szNames[i][n] = '\0';
                        aszModule[i] = s_szNames[i];
                        // Take a base of 0x7f0000000000, a code mapping at 0x7f0000003000 with
                        // file offset 0x2000, and the address 0x7f0000003456. The known base gives
                        // 0x3456; without it the result is the position in the file, 0x2456.
                        aullOffset[i] = bBaseKnown ? ullAddr - ullBase : ullAddr - ullStart + ullFileOff;
                    }
                }
            }
            const size_t nUsed = pNl ? nLine + 1 : nLine;
            memmove(s_szLine, s_szLine + nUsed, nLen - nUsed);
            nLen -= nUsed;
        }
        close(fd);
    }
    CSafeOut out(fdOut);
    // Addresses are printed even when the maps could not be opened or no mapping matched; just the
    // module part is left out.
    for (int i = 0; i < nFrames; ++i) {
        out.Str("#").Dec(i).Str(" ").Hex((uint64_t)(uintptr_t)ppFrames[i], 16);
        if (aszModule[i]) {
            out.Str(" ").Str(aszModule[i]).Str("+").Hex(aullOffset[i]);
        }
        out.Str("\n");
    }
}

void WriteRegisters(int fd, const ucontext_t *pCtx)
{
    CSafeOut out(fd);
    out.Str("registers\n");
#if defined(__x86_64__)
    static const struct {
        const char *szName;
        int nIndex;
    } kRegs[] = {
        {"rip", REG_RIP}, {"rsp", REG_RSP}, {"rbp", REG_RBP}, {"rax", REG_RAX}, {"rbx", REG_RBX},
        {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI}, {"rdi", REG_RDI}, {"r8", REG_R8},
        {"r9", REG_R9},   {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13},
        {"r14", REG_R14}, {"r15", REG_R15}, {"efl", REG_EFL}, {"err", REG_ERR}, {"trapno", REG_TRAPNO},
    };
    for (const auto &r : kRegs) {
        out.Str(" ").Str(r.szName).Str("=").Hex((uint64_t)pCtx->uc_mcontext.gregs[r.nIndex], 16).Str("\n");
    }
#else
    (void)pCtx;
    out.Str(" (not recorded on this architecture)\n");
#endif
}

// Comes from the saved context, because a backtrace taken in the handler starts in the handler's
// own frames. A null result makes WriteReport leave out the pc section.
void *FaultPc(const ucontext_t *pCtx)
{
#if defined(__x86_64__)
    return pCtx ? (void *)pCtx->uc_mcontext.gregs[REG_RIP] : nullptr;
#else
    (void)pCtx;
    return nullptr;
#endif
}

void WriteReport(int nSig, siginfo_t *pInfo, const ucontext_t *pCtx)
{
    struct timespec tNow;
    clock_gettime(CLOCK_REALTIME, &tNow);
    char szPath[kFolderMax + 64];
    size_t nPos = strlen(g_szFolder);
    memcpy(szPath, g_szFolder, nPos);
    // localtime_r is not async-signal-safe, so local time is worked out from the offset stored at
    // install.
    if (!CrashReportName(tNow.tv_sec, g_lUtcOffset, szPath + nPos, sizeof(szPath) - nPos)) {
        return;
    }
    // The report holds register contents and addresses, so its mode gives access to the owner
    // only. A second crash within the same second gets the same name and replaces the file.
    const int fd = open(szPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    {
        // The inner scope destroys this writer and so flushes the header before WriteRegisters
        // uses the same descriptor.
        CSafeOut out(fd);
        out.Str("signal ").Dec(nSig).Str(" (").Str(SignalName(nSig)).Str(") code ").Dec(pInfo ? pInfo->si_code : 0);
        out.Str("\naddress ").Hex(pInfo ? (uint64_t)(uintptr_t)pInfo->si_addr : 0, 16);
        out.Str("\npid ").Dec(getpid()).Str(" tid ").Dec(gettid());
        // A si_code of 0 or less marks a signal sent by a process, not raised by a fault, and then
        // si_pid names the sender.
        if (pInfo && pInfo->si_code <= 0) {
            out.Str(" sent by pid ").Dec(pInfo->si_pid);
        }
        out.Str("\n");
    }
    if (pCtx) {
        WriteRegisters(fd, pCtx);
    }
    void *pPc = FaultPc(pCtx);
    if (pPc) {
        CSafeOut(fd).Str("pc\n");
        WriteFrames(fd, &pPc, 1);
    }
    void *apFrames[kMaxFrames];
    const int nFrames = backtrace(apFrames, kMaxFrames);
    CSafeOut(fd).Str("backtrace\n");
    WriteFrames(fd, apFrames, nFrames);
    // Unlike backtrace_symbols, this call writes straight to the descriptor without malloc.
    backtrace_symbols_fd(apFrames, nFrames, fd);
    CSafeOut(fd).Str("maps\n");
    CopyFile("/proc/self/maps", fd);
    close(fd);
    CSafeOut(STDERR_FILENO).Str("crash report written to ").Str(szPath).Str("\n");
}

void OnFatalSignal(int nSig, siginfo_t *pInfo, void *pCtx)
{
    const int nSavedErrno = errno;
    // fetch_add returns 0 to a single caller, so one thread writes the report and has the static
    // buffers of WriteFrames to itself.
    if (g_nCrashing.fetch_add(1) == 0) {
        WriteReport(nSig, pInfo, (const ucontext_t *)pCtx);
    } else {
        // Another thread is writing the report and ends the process.
        for (;;) {
            pause();
        }
    }
    // Returning re-runs a faulting instruction, now with the default action;
    // a sent signal is raised again (it stays pending until we return).
    signal(nSig, SIG_DFL);
    if (pInfo == nullptr || pInfo->si_code <= 0 || nSig == SIGABRT) {
        raise(nSig);
    }
    errno = nSavedErrno;
}

int SetHandlers()
{
    struct sigaction tAct;
    memset(&tAct, 0, sizeof(tAct));
    tAct.sa_sigaction = OnFatalSignal;
    // SA_SIGINFO passes the signal details and the context. SA_ONSTACK moves the handler to
    // g_AltStack, so that a stack overflow in the installing thread can still be reported.
    tAct.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&tAct.sa_mask);
    for (int nSig : kSignals) {
        if (sigaction(nSig, &tAct, nullptr) != 0) {
            return -1;
        }
    }
    return 0;
}

} // namespace

size_t CrashReportName(time_t tUtc, long lOffset, char *szBuf, size_t nBufLen)
{
    long long llLocal = (long long)tUtc + lOffset;
    // Rounds down for times before 1970: a local time of -1 gives day -1 and second 86399, which
    // is 1969.12.31_23.59.59.
    long long llDays = llLocal >= 0 ? llLocal / 86400 : -((-llLocal + 86399) / 86400);
    const long long llSecs = llLocal - llDays * 86400;
    long long llYear;
    unsigned uMonth, uDay;
    CivilFromDays(llDays, llYear, uMonth, uDay);
    const long long allParts[] = {llYear, uMonth, uDay, llSecs / 3600, llSecs / 60 % 60, llSecs % 60};
    // The final zero means no separator after the seconds. Time 0 with an offset of 3600 gives
    // "1970.1.1_1.0.0.dmp" and the length 18.
    const char acSep[] = {'.', '.', '_', '.', '.', '\0'};
    size_t nPos = 0;
    for (size_t i = 0; i < 6; ++i) {
        nPos = AppendDec(szBuf, nPos, nBufLen, allParts[i]);
        if (nPos == 0) {
            return 0;
        }
        if (acSep[i]) {
            if (nPos + 1 >= nBufLen) {
                return 0;
            }
            szBuf[nPos++] = acSep[i];
        }
    }
    // Needs four characters and the terminator, which the returned length leaves out.
    if (nPos + 5 > nBufLen) {
        return 0;
    }
    memcpy(szBuf + nPos, ".dmp", 5);
    return nPos + 4;
}

int InstallExceptionFilter(const char *szFolder)
{
    const size_t nLen = strlen(szFolder);
    // Leaves room for an added slash and the terminator: 4094 characters pass, 4095 are refused.
    if (nLen + 2 > kFolderMax) {
        return -1;
    }
    memcpy(g_szFolder, szFolder, nLen);
    g_szFolder[nLen] = '\0';
    // An empty folder gets no slash, so reports go to the current directory and not to the root.
    if (nLen && g_szFolder[nLen - 1] != '/') {
        g_szFolder[nLen] = '/';
        g_szFolder[nLen + 1] = '\0';
    }
    const time_t tNow = time(nullptr);
    struct tm tLocal;
    g_lUtcOffset = localtime_r(&tNow, &tLocal) ? tLocal.tm_gmtoff : 0;
    // The first backtrace() loads the unwinder, which allocates: do it now.
    void *apWarm[2];
    backtrace(apWarm, 2);
    stack_t tStack;
    memset(&tStack, 0, sizeof(tStack));
    tStack.ss_sp = g_AltStack;
    tStack.ss_size = sizeof(g_AltStack);
    // Registered before SetHandlers, so the stack is in place by the time a handler can ask for
    // it.
    if (sigaltstack(&tStack, nullptr) != 0) {
        return -1;
    }
    if (SetHandlers() != 0) {
        return -1;
    }
    g_bInstalled = true;
    return 0;
}

// Puts the handlers back if other code has replaced them since. Returns 1 when they are set, 0
// when no install has succeeded or sigaction fails.
int LockExceptionFilter(void)
{
    if (!g_bInstalled) {
        return 0;
    }
    return SetHandlers() == 0 ? 1 : 0;
}
