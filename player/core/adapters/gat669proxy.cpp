// The GA/T 669 port: its share of the library's port numbers, loading the
// library, and the port operations mapped onto the library's calls.
#include "core/adapters/gat669proxy.h"

#include <dlfcn.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "core/api/rdxcompany.h"
#include "core/api/rdxengine.h"
#include "rdxframe.h"
#include "rdxlog.h"
#include "ulx/ulxlog.h"

namespace {
// Guards g_abPortUsed, which every proxy in the process shares. The constructor and destructor
// take it themselves, so nothing they call while holding it may lock it again.
std::mutex g_tGat669Lock;
// Static storage starts out all false, so every number is free at program start. A true entry
// belongs to one created proxy until its destructor clears it.
bool g_abPortUsed[GAT669_MAX_PORTS];

// Highest speed step accepted; steps run from 0 to 8 inclusive, and Fast and Slow keep m_nSpeed
// inside that range.
const int kMaxSpeed = 8;
const int kLibErrorText = 99;

// The real signature behind the RDX_CALLBACK pointers that OnDecData calls. A callback of another
// type must not be registered, because calling through a mismatched function type is undefined.
typedef void (*PFFrameCallBack)(int, __tVXFrameInfo *, void *);

// Takes the lowest free library port number, or -1.
int TakeGat669Port()
{
    for (int i = 0; i < GAT669_MAX_PORTS; i++) {
        if (!g_abPortUsed[i]) {
            g_abPortUsed[i] = true;
            return i;
        }
    }
    return -1;
}
}  // namespace

CGat669Proxy::CGat669Proxy(const char *szPath, void *hLib)
{
    m_dwOwner = 0;
    // 0 is also a real port number, so m_nPort means something only while m_bCreated is true. When
    // no number is free it stays 0, which another proxy may own.
    m_nPort = 0;
    // Held through LoadLibrary as well, so ports load and initialise one after another, and a
    // number whose load fails is given back before another constructor can look.
    std::lock_guard<std::mutex> tGuard(g_tGat669Lock);
    const int nPort = TakeGat669Port();
    if (nPort >= 0) {
        m_nPort = nPort;
        if (LoadLibrary(szPath, hLib)) {
            RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]gat669:found a gat669 port", m_nPort);
            m_bCreated = true;
        } else {
            g_abPortUsed[nPort] = false;
        }
    }
    OsdOff();
}

// Resolves szPath to a file, obtains a handle, looks up the entry points and runs the library's
// init. It returns true only when init succeeds; otherwise the port stays uncreated and the
// constructor releases its number.
bool CGat669Proxy::LoadLibrary(const char *szPath, void *hLib)
{
    m_nLastError = 0;
    std::string sFile;
    if (szPath != nullptr && strchr(szPath, '/') != nullptr) {
        sFile = szPath;
    } else if (szPath != nullptr && RdxCompanyKeyValid(szPath)) {
        sFile = RdxModuleDir() + "/gat669/" + szPath + "/libgat669_" + szPath + ".so";
    }
    bool bOk = false;
    if (sFile.empty()) {
        snprintf(m_tLoader.szError, sizeof(m_tLoader.szError), "%s", "解码库DLL名字为空！");
    } else {
        // No change of the working directory: a library finds its own
        // dependencies through its RUNPATH.
        m_tLoader.hLib = hLib;
        if (m_tLoader.hLib == nullptr) {
            // RTLD_NOW makes an unresolved symbol fail here instead of at a later call. RTLD_LOCAL
            // keeps this library's symbols out of the global scope, which matters because the
            // companies' libraries export the same GAT669_ names.
            m_tLoader.hLib = dlopen(sFile.c_str(), RTLD_NOW | RTLD_LOCAL);
            // Records who opened the handle: only one opened here may be closed again when init
            // fails.
            m_bLoadedHere = m_tLoader.hLib != nullptr;
            if (m_tLoader.hLib == nullptr) {
                const char *szWhy = dlerror();
                RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "load gat669_xxx.dll failed:%s", szWhy ? szWhy : "");
            }
        }
        if (m_tLoader.hLib != nullptr) {
// Expands once per listed entry point. dlsym gives null for a name the library lacks, so each
// later call tests its pointer before using it.
#define GAT669_LOOKUP(name, ret, args) \
    m_tLoader.pf##name = reinterpret_cast<ret(*) args>(dlsym(m_tLoader.hLib, #name));
            GAT669_ENTRY_POINTS(GAT669_LOOKUP)
#undef GAT669_LOOKUP
            std::string sLine = "in comgat669,func ptr";
            // Room for one comma and one printed pointer: with 64-bit addresses that is at most 1
            // + 2 + 16 characters and the terminator, 20 bytes.
            char ach[32];
#define GAT669_LIST(name, ret, args)                                                            \
    if (strcmp(#name, "GAT669_SetStreamOpenMode") != 0 && strcmp(#name, "GAT669_ReSetBuffer") != 0 && \
        strcmp(#name, "GAT669_SetZoomWnd") != 0) {                                              \
        snprintf(ach, sizeof(ach), ",%p", reinterpret_cast<void *>(m_tLoader.pf##name));        \
        sLine += ach;                                                                           \
    }
            GAT669_ENTRY_POINTS(GAT669_LIST)
#undef GAT669_LIST
            RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "%s", sLine.c_str());
            // Missing entry points do not fail the load at this stage; of all of them, only
            // GAT669_Init is required, just below.
            bOk = true;
        }
    }
    if (!bOk) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]gat669: load dll:%s failed", m_nPort,
                    szPath != nullptr ? szPath : "");
        return false;
    }
    if (m_tLoader.pfGAT669_Init == nullptr || m_tLoader.pfGAT669_Init() == 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]gat669: init failed", m_nPort);
        // A library this port loaded and could not use goes again; one the
        // registry gave stays with the registry.
        if (m_bLoadedHere) {
            dlclose(m_tLoader.hLib);
            m_bLoadedHere = false;
        }
        // Drops the handle and every function pointer together, so later calls on this uncreated
        // port find null instead of an address in a library that may be unmapped.
        m_tLoader = TGat669Loader();
        return false;
    }
    // The middle of the range 0 to 8, which leaves Fast and Slow four steps each.
    m_nSpeed = 4;
    return true;
}

CGat669Proxy::~CGat669Proxy()
{
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]gat669:start uninit", m_nPort);
    // Comes before the teardown below: a std::thread that is still joinable when its member is
    // destroyed ends the process.
    StopPlayByFile();
    // Skipped for a port that was never created, because its m_nPort may be the number of another
    // live proxy, and clearing that entry would hand the number out twice.
    if (m_bCreated) {
        if (m_bStreamOpen) {
            if (m_tLoader.nOneByOne != 0) {
                RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE,
                            "[%d]gat669:in one by one state,must call PLAYVX_Pause to resume", m_nPort);
            } else if (m_tLoader.pfGAT669_Stop != nullptr) {
                m_tLoader.pfGAT669_Stop(m_nPort);
            }
            if (m_tLoader.pfGAT669_CloseStream != nullptr) {
                m_tLoader.pfGAT669_CloseStream(m_nPort);
            }
        }
        if (m_bFileOpen && m_tLoader.pfGAT669_CloseFile != nullptr) {
            m_tLoader.pfGAT669_CloseFile(m_nPort);
        }
        if (m_tLoader.pfGAT669_Clear != nullptr) {
            m_tLoader.pfGAT669_Clear();
        }
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]gat669:start UnloadDecDll", m_nPort);
        // Forgets the handle without dlclose, so the library stays loaded for the registry and for
        // other ports using it.
        m_tLoader = TGat669Loader();
        m_bStreamOpen = m_bFileOpen = false;
        // The number is released only after the library calls above are done with it. Released
        // earlier, a new proxy could take it and have its own stream or file closed.
        std::lock_guard<std::mutex> tGuard(g_tGat669Lock);
        g_abPortUsed[m_nPort] = false;
        m_bCreated = false;
    }
    // The bitmap belongs to this object and is freed whether or not the port was created; delete[]
    // on null does nothing.
    delete[] m_pOsdBmp;
    m_pOsdBmp = nullptr;
    RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]gat669:free a gat669 port", m_nPort);
}

int CGat669Proxy::LibraryError(char *szOut, size_t nCapacity)
{
    if (m_tLoader.pfGAT669_GetLastError == nullptr) {
        szOut[0] = '\0';
        return 0;
    }
    // The buffer is one byte longer than the size given to the library, and its last byte is
    // forced to zero below, so the text is terminated even if the library fills all 99 bytes.
    char achText[kLibErrorText + 1] = {0};
    const int nCode = m_tLoader.pfGAT669_GetLastError(achText, kLibErrorText);
    achText[kLibErrorText] = '\0';
    snprintf(szOut, nCapacity, "errcode=%d,errstr=%s", nCode, achText);
    return nCode;
}

int CGat669Proxy::GetVersion()
{
    return m_bCreated && m_tLoader.pfGAT669_GetSdkVersion != nullptr ? m_tLoader.pfGAT669_GetSdkVersion() : 0;
}

int CGat669Proxy::GetFileHeadLen()
{
    // Returns 0 and leaves -1 for GetLastError to report.
    return Fail(-1);
}

// Errors raised by this class come before the library's, since a call refused here never reached
// the library. Such an error is handed out once: after a Fail(2) the first call returns 2, and the
// next one asks the library.
int CGat669Proxy::GetLastError()
{
    if (m_nLastError != 0) {
        const int n = m_nLastError;
        m_nLastError = 0;
        return n;
    }
    if (m_tLoader.pfGAT669_GetLastError == nullptr) {
        return 0;
    }
    // Must run before the log line, because it also fills m_tLoader.szError, which that line
    // prints.
    const int nCode = LibraryError();
    RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]m_cGat669.GAT669_GetLastError():%s\n", m_nPort,
                m_tLoader.szError);
    return nCode;
}

// Opens the library's stream, and in stream mode 1 starts play by file first. Each failure after
// that start calls StopPlayByFile, so a refused open leaves no reader behind. Only a library
// result of 1 counts as open.
int CGat669Proxy::OpenStream(void *pHead, int nHeadLen, int nBufferLen)
{
    if (!m_bCreated) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]gat669:not created", m_nPort);
        return 0;
    }
    if (m_nStreamMode == 1 && !StartPlayByFile()) {
        return 0;
    }
    if (m_tLoader.pfGAT669_OpenStream == nullptr) {
        StopPlayByFile();
        return 0;
    }
    RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE, "[%d]gat669:open stream,enter", m_nPort);
    const int nRet = m_tLoader.pfGAT669_OpenStream(m_nPort, pHead, nHeadLen, nBufferLen);
    if (nRet == 1) {
        m_bStreamOpen = true;
    } else {
        // Nothing would read the spool of a stream that did not open.
        StopPlayByFile();
    }
    RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]gat669:open stream ret:%d", m_nPort, nRet);
    return nRet;
}

int CGat669Proxy::SetStreamMode(int nMode)
{
    // Error 1 is used in this class for an argument out of range, and error 2 for a call that
    // needs an open stream or file.
    if (nMode != 0 && nMode != 1) {
        return Fail(1);
    }
    if (m_tLoader.pfGAT669_SetStreamOpenMode == nullptr) {
        return 0;
    }
    const int nRet = m_tLoader.pfGAT669_SetStreamOpenMode(m_nPort, nMode);
    // The mode is remembered only once the library accepts it, so OpenStream does not start play
    // by file for a mode the library refused.
    if (nRet == 1) {
        m_nStreamMode = nMode;
    }
    return nRet;
}

// Stopping a stream that is not open counts as success, so the call can be repeated.
int CGat669Proxy::StopStream()
{
    if (!m_bStreamOpen) {
        return 1;
    }
    // Cleared before the library is asked, so the port counts as closed even if the close fails.
    // The mode also returns to 0: play by file needs SetStreamMode(1) again before the next
    // OpenStream.
    m_bStreamOpen = false;
    m_nStreamMode = 0;
    OsdOff();
    return m_tLoader.pfGAT669_CloseStream != nullptr ? m_tLoader.pfGAT669_CloseStream(m_nPort) : 0;
}

int CGat669Proxy::StartFile(const char *szPath)
{
    if (!m_bCreated) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]gat669:not created", m_nPort);
        return 0;
    }
    if (m_tLoader.pfGAT669_OpenFile == nullptr) {
        return 0;
    }
    const int nRet = m_tLoader.pfGAT669_OpenFile(m_nPort, szPath);
    if (nRet == 1) {
        m_bFileOpen = true;
    }
    return nRet;
}

int CGat669Proxy::StopFile()
{
    // As with StopStream, a file that is not open gives 1, and the flag drops whatever the library
    // answers.
    if (!m_bFileOpen) {
        return 1;
    }
    m_bFileOpen = false;
    OsdOff();
    return m_tLoader.pfGAT669_CloseFile != nullptr ? m_tLoader.pfGAT669_CloseFile(m_nPort) : 0;
}

int CGat669Proxy::PlayWndStart(RDX_HWND hWnd)
{
    if (!IsOpen()) {
        return Fail(2);
    }
    // The OSD is prepared for the window before play begins, while m_hWnd below changes only once
    // the library has started playing.
    OsdAtPlayWnd(hWnd);
    if (m_tLoader.pfGAT669_Play == nullptr) {
        return 0;
    }
    const int nRet = m_tLoader.pfGAT669_Play(m_nPort, hWnd);
    if (nRet == 1) {
        m_hWnd = hWnd;
    }
    return nRet;
}

int CGat669Proxy::PlayWndStop()
{
    if (!IsOpen()) {
        return Fail(2);
    }
    // Refused while stepping; SetPlayPause has to end the stepping first. No error code is set
    // here, so GetLastError goes on to the library's own.
    if (m_tLoader.nOneByOne != 0) {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]gat669:in one by one state,must call PLAYVX_Pause to resume",
                    m_nPort);
        return 0;
    }
    return m_tLoader.pfGAT669_Stop != nullptr ? m_tLoader.pfGAT669_Stop(m_nPort) : 0;
}

int CGat669Proxy::SetPlayTime(int nMs)
{
    if (!m_bFileOpen) {
        return Fail(2);
    }
    // The library seeks in whole seconds, so the rest is cut off: 2999 ms seeks to second 2.
    return m_tLoader.pfGAT669_SetReplayPos != nullptr ? m_tLoader.pfGAT669_SetReplayPos(m_nPort, nMs / 1000) : 0;
}

int CGat669Proxy::SetPlayPos(float fPos)
{
    if (!m_bFileOpen) {
        return Fail(2);
    }
    const int nTotal = m_tLoader.pfGAT669_GetRecordTime != nullptr ? m_tLoader.pfGAT669_GetRecordTime(m_nPort) : 0;
    if (m_tLoader.pfGAT669_SetReplayPos == nullptr) {
        return 0;
    }
    // fPos is a fraction of the record time in seconds: 0.5 of a 120 second file seeks to second
    // 60. It is not clamped, so the caller must stay within 0 to 1.
    return m_tLoader.pfGAT669_SetReplayPos(m_nPort, static_cast<int>(fPos * static_cast<float>(nTotal)));
}

int CGat669Proxy::GetTotalFrameNum()
{
    // The count is never available; the error tells whether no file is open or the operation is
    // unsupported. -1 keeps the answer apart from a real count of 0.
    m_nLastError = m_bFileOpen ? RDX_ERR_NOT_SUPPORTED : 2;
    return -1;
}

int CGat669Proxy::GetTotalTime()
{
    if (!m_bFileOpen) {
        Fail(2);
        // Fail returns 0, which would read as a valid length, so -1 is returned separately.
        return -1;
    }
    return m_tLoader.pfGAT669_GetRecordTime != nullptr ? m_tLoader.pfGAT669_GetRecordTime(m_nPort) * 1000 : 0;
}

float CGat669Proxy::GetPlayPos()
{
    if (!m_bFileOpen) {
        Fail(2);
        return -1.0f;
    }
    const int nTotal = m_tLoader.pfGAT669_GetRecordTime != nullptr ? m_tLoader.pfGAT669_GetRecordTime(m_nPort) : 0;
    // A zero length is kept out of the division and logged with the library's error. Otherwise
    // position 30 of 120 seconds gives 0.25.
    if (m_tLoader.pfGAT669_GetRecordTime != nullptr && nTotal != 0) {
        if (m_tLoader.pfGAT669_GetReplayPos == nullptr) {
            return 0.0f;
        }
        return static_cast<float>(m_tLoader.pfGAT669_GetReplayPos(m_nPort)) / static_cast<float>(nTotal);
    }
    LibraryError();
    UlxPrintf(TRUE, FALSE, "CGat669Proxy.GetPlayPos nTotalTime is 0,error:%s\n", m_tLoader.szError);
    return 0.0f;
}

int CGat669Proxy::GetPlayTime()
{
    if (!IsOpen()) {
        Fail(2);
        return -1;
    }
    // Seconds from the library become milliseconds, so the result moves in steps of 1000.
    return m_tLoader.pfGAT669_GetReplayPos != nullptr ? m_tLoader.pfGAT669_GetReplayPos(m_nPort) * 1000 : 0;
}

int CGat669Proxy::StartLocalRecord(const char *szPath)
{
    // No check for an open stream or file here; the library decides. On a port that failed to load
    // the pointer is null and the result is 0.
    return m_tLoader.pfGAT669_StartDataRecord != nullptr ? m_tLoader.pfGAT669_StartDataRecord(m_nPort, szPath) : 0;
}

int CGat669Proxy::StopLocalRecord()
{
    return m_tLoader.pfGAT669_StopDataRecord != nullptr ? m_tLoader.pfGAT669_StopDataRecord(m_nPort) : 0;
}

int CGat669Proxy::SetAudioVolume(int nVolume)
{
    if (!IsOpen()) {
        return Fail(2);
    }
    return m_tLoader.pfGAT669_SetAudioVolume != nullptr ? m_tLoader.pfGAT669_SetAudioVolume(m_nPort, nVolume) : 0;
}

int CGat669Proxy::SaveSnapshot(const char *szPath, int nType)
{
    if (!IsOpen()) {
        return Fail(2);
    }
    return m_tLoader.pfGAT669_SnapShot != nullptr ? m_tLoader.pfGAT669_SnapShot(m_nPort, szPath, nType) : 0;
}

int CGat669Proxy::SetPlaySpeed(int nSpeed)
{
    if (nSpeed < 0 || nSpeed > kMaxSpeed) {
        return Fail(1);
    }
    return m_tLoader.pfGAT669_ReplaySpeed != nullptr ? m_tLoader.pfGAT669_ReplaySpeed(m_nPort, nSpeed) : 0;
}

int CGat669Proxy::Fast()
{
    // Tested before the increment, so a call at 8 fails with error 1 and leaves m_nSpeed at 8.
    // From the initial 4, one call asks the library for 5.
    if (m_nSpeed >= kMaxSpeed) {
        return Fail(1);
    }
    return SetPlaySpeed(++m_nSpeed);
}

int CGat669Proxy::Slow()
{
    if (m_nSpeed <= 0) {
        return Fail(1);
    }
    return SetPlaySpeed(--m_nSpeed);
}

int CGat669Proxy::SetPlayPause(int nPause)
{
    if (!IsOpen()) {
        return Fail(2);
    }
    if (m_tLoader.pfGAT669_Pause == nullptr) {
        return 0;
    }
    RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d] enter GAT669_Pause,bPause:%d", m_nPort, nPause);
    // While stepping, any call, whatever nPause holds, ends the stepping and returns 1 without
    // reaching GAT669_Pause. A real pause then takes a second call.
    if (m_tLoader.nOneByOne != 0 && m_tLoader.pfGAT669_OneByOneEnd != nullptr) {
        m_tLoader.pfGAT669_OneByOneEnd(m_nPort);
        m_tLoader.nOneByOne = 0;
        return 1;
    }
    return m_tLoader.pfGAT669_Pause(m_nPort, nPause);
}

// The first call lifts any pause, enters step mode and shows one frame; later calls only step. The
// flag is set once both library calls have returned 1, and from then on PlayWndStop refuses until
// SetPlayPause clears it.
int CGat669Proxy::OneByOne()
{
    if (m_tLoader.pfGAT669_OneByOne == nullptr || m_tLoader.pfGAT669_OneByOneBegin == nullptr) {
        return 0;
    }
    if (m_tLoader.nOneByOne != 0) {
        return m_tLoader.pfGAT669_OneByOne(m_nPort);
    }
    if (m_tLoader.pfGAT669_Pause != nullptr) {
        m_tLoader.pfGAT669_Pause(m_nPort, 0);
    }
    if (m_tLoader.pfGAT669_OneByOneBegin(m_nPort) != 1 || m_tLoader.pfGAT669_OneByOne(m_nPort) != 1) {
        return 0;
    }
    m_tLoader.nOneByOne = 1;
    return 1;
}

// Picture data and decode information share the library's single decoded-data callback. ppfMine
// and ppMine are the fields to set, and pfOther is the other user of the hook: clearing one while
// the other is set leaves the library untouched and counts as success.
int CGat669Proxy::SetDataCallback(RDX_CALLBACK pfCallback, void *pUser, RDX_CALLBACK *ppfMine, void **ppMine,
                                  RDX_CALLBACK pfOther)
{
    if (m_tLoader.pfGAT669_SetDecCallBack == nullptr) {
        return 0;
    }
    int nRet = 1;
    if (pfCallback != nullptr) {
        nRet = m_tLoader.pfGAT669_SetDecCallBack(m_nPort, &CGat669Proxy::OnDecData, this);
    } else if (pfOther == nullptr) {
        nRet = m_tLoader.pfGAT669_SetDecCallBack(m_nPort, nullptr, nullptr);
    }
    if (nRet == 1) {
        // Taken only after the library call. Held across it, it could deadlock with a library that
        // waits for a running OnDecData, which needs the same lock.
        std::lock_guard<std::recursive_mutex> tGuard(m_tCallbackLock);
        *ppfMine = pfCallback;
        *ppMine = pUser;
    }
    return nRet;
}

int CGat669Proxy::SetYUVDataCallback(RDX_CALLBACK pfCallback, void *pUser, int)
{
    return SetDataCallback(pfCallback, pUser, &m_pfYuv, &m_pYuvUser, m_pfDecInfo);
}

int CGat669Proxy::SetDecInfoCallback(RDX_CALLBACK pfCallback, void *pUser)
{
    return SetDataCallback(pfCallback, pUser, &m_pfDecInfo, &m_pDecInfoUser, m_pfYuv);
}

int CGat669Proxy::SetPCMDataCallback(RDX_CALLBACK pfCallback, void *pUser, int)
{
    if (m_tLoader.pfGAT669_SetDecCallBack == nullptr) {
        return 0;
    }
    const int nRet = m_tLoader.pfGAT669_SetDecCallBack(m_nPort, pfCallback != nullptr ? &CGat669Proxy::OnDecData : nullptr,
                                                       pfCallback != nullptr ? this : nullptr);
    std::lock_guard<std::recursive_mutex> tGuard(m_tCallbackLock);
    m_pfPcm = pfCallback;
    m_pPcmUser = pUser;
    return nRet;
}

// Turns the library's frame description into a __tVXFrameInfo and passes it to the registered
// callbacks. Kinds 1 to 3 are pictures and kind 0 is audio; other kinds are dropped. The meaning
// of anValue depends on the kind: a[0] is the key frame flag for a picture but the sample rate for
// audio.
void CGat669Proxy::OnDecData(int nPort, const unsigned char *pBuf, int nSize, const TGat669FrameInfo *pInfo,
                             void *pUser)
{
    TGat669FrameInfo tInfo{};
    if (pInfo != nullptr) {
        tInfo = *pInfo;
    }
    const int32_t *a = tInfo.anValue;
    RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE,
                "[%d]recv gat669 callback, buf:%u size:%u,type:%d video[keyframe:%d width:%d height:%d rate:%d "
                "stamp:%d] audio[rate:%d bitwidth:%d chn:%d]",
                nPort, static_cast<unsigned>(reinterpret_cast<uintptr_t>(pBuf)), static_cast<unsigned>(nSize),
                tInfo.nKind, a[0], a[2], a[3], a[1], a[4], a[0], a[1], a[2]);
    CGat669Proxy *p = static_cast<CGat669Proxy *>(pUser);
    if (p == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]in gat669 proxy,nUser = NULL", nPort);
        return;
    }
    if (nPort != p->m_nPort) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]in gat669 proxy,port error nport:%d", p->m_nPort, nPort);
        return;
    }
    __tVXFrameInfo tFrame;
    // Fields not set below reach the receiver as zero, such as the time stamp and picture format
    // of audio.
    memset(&tFrame, 0, sizeof(tFrame));
    // The library's buffer is passed on without a copy; the cast only fits the field's type.
    tFrame.pData = const_cast<uint8_t *>(pBuf);
    tFrame.dwDataLen = static_cast<uint32_t>(nSize);
    // Held while the user's callback runs, so a setter on another thread returns only after a
    // running callback has finished. The mutex is recursive because a callback may itself call a
    // setter on this thread.
    std::lock_guard<std::recursive_mutex> tGuard(p->m_tCallbackLock);
    if (tInfo.nKind >= 1 && tInfo.nKind <= 3) {
        // Indexed by nKind; the range test above keeps the index within 1 to 3, and entry 0 only
        // fills the place of audio.
        static const uint32_t kFormat[] = {0, RDX_PIC_RGB32, RDX_PIC_GAT669_YUV, RDX_PIC_I420};
        tFrame.dwDataKind = RDX_DATA_PICTURE;
        // Going through uint32_t avoids sign extension: a stamp with all 32 bits set becomes
        // 4294967295, not a huge 64-bit value.
        tFrame.qwTimeStamp = static_cast<uint32_t>(a[4]);
        tFrame.dwPicFormat = kFormat[tInfo.nKind];
        tFrame.wFrameRate = static_cast<uint16_t>(a[1]);
        tFrame.wWidth = static_cast<uint16_t>(a[2]);
        tFrame.wHeight = static_cast<uint16_t>(a[3]);
        if (p->m_pfYuv != nullptr) {
            reinterpret_cast<PFFrameCallBack>(p->m_pfYuv)(nPort, &tFrame, p->m_pYuvUser);
        }
        // Receives the same description without the picture. It must come after the YUV callback,
        // because the data pointer and length are cleared in the shared tFrame.
        if (p->m_pfDecInfo != nullptr) {
            tFrame.pData = nullptr;
            tFrame.dwDataLen = 0;
            reinterpret_cast<PFFrameCallBack>(p->m_pfDecInfo)(nPort, &tFrame, p->m_pDecInfoUser);
        }
    } else if (tInfo.nKind == 0) {
        tFrame.dwDataKind = RDX_DATA_PCM;
        // Audio reuses the picture fields: wFrameRate carries the channels, wWidth the bits per
        // sample and wHeight the sample rate. Mono 16-bit sound at 8000 Hz arrives as 1, 16 and
        // 8000.
        tFrame.wFrameRate = static_cast<uint16_t>(a[2]);
        tFrame.wWidth = static_cast<uint16_t>(a[1]);
        tFrame.wHeight = static_cast<uint16_t>(a[0]);
        if (p->m_pfPcm != nullptr) {
            reinterpret_cast<PFFrameCallBack>(p->m_pfPcm)(nPort, &tFrame, p->m_pPcmUser);
        }
    }
}

int CGat669Proxy::InputStreamData(const unsigned char *pData, int nLength, int)
{
    if (!m_bStreamOpen) {
        return Fail(2);
    }
    // A joinable reader means play by file is running, so the data goes to the spool instead of
    // straight to the library.
    if (m_tReader.joinable()) {
        return Input2File(pData, nLength);
    }
    return m_tLoader.pfGAT669_InputVideoData != nullptr ? m_tLoader.pfGAT669_InputVideoData(m_nPort, pData, nLength)
                                                        : 0;
}

int CGat669Proxy::InputAudioData(tagRawData *pFrame)
{
    if (!m_bStreamOpen) {
        return Fail(2);
    }
    if (pFrame == nullptr || m_tLoader.pfGAT669_InputAudioData == nullptr) {
        return 0;
    }
    // Audio goes directly to the library, even while play by file spools the stream data.
    return m_tLoader.pfGAT669_InputAudioData(m_nPort, pFrame->pData, static_cast<int>(pFrame->dwDataSize));
}

int CGat669Proxy::SetDisplayRegion(int nRegion, RDX_RECT *pSource, RDX_HWND hWnd, int nEnable)
{
    // The library takes the window and source rectangle before the region number, unlike this
    // method's own order.
    return m_tLoader.pfGAT669_SetZoomWnd != nullptr
               ? m_tLoader.pfGAT669_SetZoomWnd(m_nPort, hWnd, pSource, nRegion, nEnable)
               : 0;
}

int CGat669Proxy::ResetBuffer(int nType)
{
    if (nType == 1 && m_nStreamMode == 1 && m_tReader.joinable()) {
        // Keeps the reader off the files while they are closed, removed and opened anew. The mutex
        // is not recursive, so the two spool helpers called here must not lock it. It is released
        // before the library's own buffer is reset.
        std::lock_guard<std::mutex> tGuard(m_tSpoolLock);
        CloseSpoolFiles();
        unlink(m_sSpoolName.c_str());
        if (!OpenSpoolFiles()) {
            return 0;
        }
    }
    return m_tLoader.pfGAT669_ReSetBuffer != nullptr ? m_tLoader.pfGAT669_ReSetBuffer(m_nPort) : 0;
}
