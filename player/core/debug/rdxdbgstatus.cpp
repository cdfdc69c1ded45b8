// The status and error commands: what a port and the engine tell about
// themselves, printed as read.
#include <string.h>

#include <string>

#include "audio/capture/vxacapi.h"
#include "core/api/rdxportcall.h"
#include "core/debug/rdxdbgcmd.h"
#include "core/debug/rdxdbgout.h"
#include "core/proxy/vxdevproxy.h"
#include "rdxplay.h"

namespace {
// Prints what a port or the engine reports about itself, without changing play settings. Most
// commands make one exported call and print its outputs, which start from a preset value so that a
// call that leaves them alone still prints something defined. Those that need the port's object
// itself hold CFuncLock while they look it up and use it. rdxshowall walks the ports and leaves
// each one's page to rdxshow; rdxgetosdall does the same through PrintOsd.
const int kVersionArea = 512;

// A key-frame position: file position, frame length, number and time.
struct TKeyFramePos {
    // The play calls fill this record without knowing its type, so the order and the 32-bit width
    // of the four fields must stay.
    int32_t nFilePos;
    int32_t nFrameLen;
    int32_t nFrameNum;
    int32_t nFrameTime;
};

// The play speed code as a rate: 4 is normal, each step doubles or halves.
double SpeedRate(int nCode)
{
    // A code outside 1 to 8 has no rate and shows as 0.
    if (nCode < 1 || nCode > 8) {
        return 0.0;
    }
    // Code 6 gives 1 << 2, a rate of 4; code 8 gives 16; code 1 gives 1 / (1 << 3), which is
    // 0.125.
    return nCode >= 4 ? static_cast<double>(1 << (nCode - 4)) : 1.0 / static_cast<double>(1 << (4 - nCode));
}

// Works on the caller's copy of the figures alone, so it needs no port lock. The codes in brackets
// explain the number on the same line.
void PrintExtended(const PLAYVX_DEC_STATIS_EX &t)
{
    RdxConPrint("\n*************DecoderStatis*************\n");
    RdxConPrint("     video dec rate:%d\n", t.byDecFrameRate);
    RdxConPrint("     video dec bitRate:%d\n", t.wDecBitRate);
    RdxConPrint("     video recv frame num:%d\n", static_cast<int>(t.dwVideoRecvFrame));
    RdxConPrint("     video lose frame num:%d\n", static_cast<int>(t.dwVideoLoseFrame));
    RdxConPrint("     video lose persent:%d%%\n", t.wVideoLoseRatio);
    RdxConPrint("     video random frame:%d\n", static_cast<int>(t.dwBackJump));
    RdxConPrint("     video index lose frame:%d\n", static_cast<int>(t.dwIndexLose));
    RdxConPrint("     video size lose frame:%d\n", static_cast<int>(t.dwSizeLose));
    RdxConPrint("     video full lose frame:%d\n", static_cast<int>(t.dwFullLose));
    RdxConPrint("     video dec bitRate per minute:%d\n", static_cast<int>(t.dwAvrVideoBitRate));
    RdxConPrint("     video for key frame:%d\n", static_cast<int>(t.dwWaitKeyFrame));
    RdxConPrint("     video width:%d\n", static_cast<int>(t.dwDecdWidth));
    RdxConPrint("     video height:%d\n", static_cast<int>(t.dwDecdHeight));
    RdxConPrint("     video dec type:%d(soft:0;hw:1;yuvcb:2;)\n", static_cast<int>(t.dwCodecKind));
    RdxConPrint("     video render type:%d(d3d:0;ddraw:1;drawdib:2;direct:3)\n", static_cast<int>(t.dwDrawMode));
    RdxConPrint("     vertical synchronization:%d(0:close,1:open)\n\n", static_cast<int>(t.dwVerticalSync));
    RdxConPrint("     audio dec bitRate:%d\n", t.wAudBitRate);
    RdxConPrint("     audio recv frame num:%d\n", static_cast<int>(t.dwAudioRecvFrame));
    RdxConPrint("     audio lose frame:%d\n", static_cast<int>(t.dwAudioLoseFrame));
    RdxConPrint("     audio lose persent:%d%%\n", t.wAudioLoseRatio);
    RdxConPrint("     audio dec bitRate per minute:%d\n", static_cast<int>(t.dwAvrAudioBitRate));
}

void PrintOsd(int nPort, const char *szName, const char *szPath)
{
    // Taken before the lookup and held to the end, since p is used right through the first print.
    CFuncLock tLock(nPort);
    IDevProxy *p = nullptr;
    if (!CheckDecoder(&p, nPort)) {
        // Silent, so that rdxgetosdall lists only the ports with a decoder.
        return;
    }
    RDX_HWND hWnd = 0;
    int nOn = 0;
    int nStatus = 0;
    // The cast is there only because the parameter is not const.
    p->GetOsdParam(nullptr, const_cast<char *>(szPath), &hWnd, &nOn, &nStatus);
    RdxDecPrint(0, "[%d]<%s> %p; path: %s, wnd:%lx bSet:%d, status: %x\n", nPort, szName,
                reinterpret_cast<void *>(p->m_dwOwner), szPath != nullptr ? szPath : "",
                static_cast<unsigned long>(hWnd), nOn, static_cast<unsigned>(nStatus));
    // The status is printed in hexadecimal and these numbers are its bits in hexadecimal too, each
    // following its name directly. A status of 18 thus means DrawDibDraw (8) and StretchDIBits
    // (10).
    RdxDecPrint(0, "status: DDraw7_Blt:1\n BltFast2\n DDraw2_Surface_Blt4\n DrawDibDraw8\n StretchDIBits:10\n");
    RdxDecPrint(0, "status: StretchBlt20\n BitBlt40\n D3D9Device_Present80\n D3D9SwapChain_Present100\n "
                   "DDraw7_rgbBlt200\n DDraw2_rgbBlt400\n");
}
}  // namespace

int rdxshowall(void)
{
    // One byte more than the version area, so a full 512 characters still leave room for the
    // terminator.
    char achVersion[kVersionArea + 1] = {};
    int nLen = 0;
    CVXDevProxy::GetVersionExW(achVersion, &nLen);
    // A length from 0 to 512 ends the text there; any other value ends it at 512, so the write
    // stays inside the buffer.
    achVersion[nLen >= 0 && nLen <= kVersionArea ? nLen : kVersionArea] = '\0';
    RdxConPrint("     rendix GetVersionEx:%s； len:%d; GetVersion:%x\n", achVersion, nLen, VXPROXY_VERSION);
    int nCount = 0;
    for (int i = 0; i < RDX_MAX_PORTS; i++) {
        IDevProxy *p = nullptr;
        // Ports without a decoder are neither printed nor counted.
        if (!CheckDecoder(&p, i)) {
            continue;
        }
        nCount++;
        RdxConPrint("\n解码器%.02d\n", i);
        rdxshow(i);
    }
    RdxConPrint("\nrendix decode num: %d\n", nCount);
    return 0;
}

int rdxshow(int nPort)
{
    if (!RdxDbgPortOk(nPort)) {
        return 0;
    }
    RdxConPrint("     video play rate:%d\n", PLAYVX_GetCurrentFrameRate(nPort));
    PLAYVX_DEC_STATIS tBasic = {};
    PLAYVX_GetDecoderStatis(nPort, &tBasic);
    PLAYVX_DEC_STATIS_EX tEx = {};
    // The record carries its own size, which has to be set before the call.
    tEx.dwSize = PLAYVX_STATIS_EX_SIZE;
    // Without these figures the page ends here, after the play rate has already been printed.
    if (PLAYVX_GetDecoderStatisEx(nPort, &tEx) != 1) {
        RdxConPrint("no Statis\n");
        return 0;
    }
    RdxConPrint("\n*************Decoder Statis*************\n");
    int nWidth = 0;
    int nHeight = 0;
    PLAYVX_GetPictureSize(nPort, &nWidth, &nHeight);
    RdxConPrint("     video render:width%d； Height:%d\n", nWidth, nHeight);
    {
        // The lock covers just the proxy's own page. It is released at the end of this block,
        // before the extended figures are printed from the local copy.
        CFuncLock tLock(nPort);
        IDevProxy *p = nullptr;
        // Null both for a port without a decoder and for a proxy that is not the engine's own
        // kind; the page is then left out and the rest still prints.
        CVXDevProxy *pOwn = CheckDecoder(&p, nPort) ? RdxOwnKind(p) : nullptr;
        if (pOwn != nullptr) {
            // The page is given 0 while the audio capture manager is open and -1 otherwise.
            pOwn->PrintStatusPage(ACMgrIsOpen() ? 0 : -1);
        }
    }
    PrintExtended(tEx);
    return 0;
}

int rdxgeterror(int nPort)
{
    RdxConPrint("[%d]<%s> err:%d\n", nPort, "rdxgeterror", PLAYVX_GetLastError(nPort));
    return 0;
}

int rdxgettimer(int nPort)
{
    // RdxDbgOwnPort expects the lock to be held already, and p is read until the last line.
    CFuncLock tLock(nPort);
    CVXDevProxy *p = RdxDbgOwnPort(nPort, "rdxgettimer");
    if (p == nullptr) {
        return 0;
    }
    RdxConPrint("记录的解码模式: %d(0-实时模式 1-统计帧率模式 2-固定帧率模式 3-时间戳模式 4-实时均衡模式)\n",
                p->DecoderMode());
    // The stored speed is a code, so it is turned into a rate first: code 5 prints as 2.0.
    RdxConPrint("播放倍速(实时模式下有效): %f\n", SpeedRate(p->Speed()));
    return 0;
}

int rdxgetremain(int nPort)
{
    // The buffer type is the index: 0 and 1 are frame counts, 2 and 3 used sizes. The loop bound
    // has to match the number of formats.
    static const char *const kFormats[] = {"[%d]<%s>未解码视频帧数: %d\n", "[%d]<%s>cache视频帧数: %d\n",
                                           "[%d]<%s>未解码buffer已使用size: %d\n",
                                           "[%d]<%s>cache buffer已使用size: %d\n"};
    for (int nType = 0; nType < 4; nType++) {
        const int nValue = PLAYVX_GetSourceBufferRemainEx(nPort, nType);
        RdxDecPrint(0, kFormats[nType], nPort, "rdxgetremain", nValue);
    }
    return 0;
}

int rdxfilestatis(int nPort)
{
    static const char *const kName = "rdxfilestatis";
    RdxConPrint("[%d]<%s> TotalFrameNum:%d \n", nPort, kName, PLAYVX_GetTotalFrameNum(nPort));
    RdxConPrint("[%d]<%s> GetTotalTime:%d \n", nPort, kName, PLAYVX_GetTotalTime(nPort));
    TKeyFramePos t = {};
    int nRet = PLAYVX_GetKeyFramePos(nPort, 0, 0, &t);
    RdxConPrint("[%d]<%s> return:%d KeyFramePos:FilePos%d-FrameLen%d-FrameNum%d-FrameTime%d\n", nPort, kName, nRet,
                t.nFilePos, t.nFrameLen, t.nFrameNum, t.nFrameTime);
    // Cleared again so that a failed second call does not show the first key frame's values.
    t = TKeyFramePos{};
    nRet = PLAYVX_GetNextKeyFramePos(nPort, 0, 0, &t);
    RdxConPrint("[%d]<%s> return:%d NextKeyFramePos:FilePos%d-FrameLen%d-FrameNum%d-FrameTime%d\n", nPort, kName,
                nRet, t.nFilePos, t.nFrameLen, t.nFrameNum, t.nFrameTime);
    RdxConPrint("[%d]<%s> PlayPos:%f \n", nPort, kName, static_cast<double>(PLAYVX_GetPlayPos(nPort)));
    RdxConPrint("[%d]<%s> PlayTime:%d \n", nPort, kName, PLAYVX_GetPlayTime(nPort));
    RdxConPrint("[%d]<%s> PlayedFrames:%d \n", nPort, kName, PLAYVX_GetPlayedFrames(nPort));
    return 0;
}

int rdxgetdrawmode(int nPort)
{
    // Still -1 in the output when the call gives no mode.
    int nMode = -1;
    PLAYVX_GetDrawMode(nPort, &nMode);
    RdxConPrint("[%d]<%s> %d, d3d:0;ddraw:1; drawdib:2\n", nPort, "rdxgetdrawmode", nMode);
    return 0;
}

int rdxgetdrawnum(int nPort)
{
    int nMax = 0;
    int nNow = 0;
    PLAYVX_GetDisplayBuf(nPort, &nMax, &nNow);
    RdxDecPrint(0, "[%d]<%s> max: %d; now: %d\n", nPort, "rdxgetdrawnum", nMax, nNow);
    return 0;
}

int rdxgetdectype(int nPort)
{
    int nType = 0;
    PLAYVX_GetDecodeFrameType(nPort, &nType);
    RdxDecPrint(0, "[%d]<%s>  dec type: %d\n", nPort, "rdxgetdectype", nType);
    return 0;
}

int rdxgetmodu(int nPort)
{
    static const char *const kName = "rdxgetmodu";
    int nModes = 0;
    PLAYVX_MODU_CONFIG t = {};
    // A failure prints the error code, and the mode line follows all the same with whatever the
    // record then holds, which is zeros if the call left it alone.
    if (PLAYVX_GetModuConfig(nPort, &nModes, &t) != 1) {
        RdxDecPrint(0, "[%d]<%s> fail: %d\n", nPort, kName, PLAYVX_GetLastError(nPort));
    }
    RdxDecPrint(1, "[%d]<%s> mode: 0x%x, denoise: %d, sharp: %d, frc: %d, stab: %d\n", nPort, kName,
                static_cast<unsigned>(nModes), t.nDenoise, t.nSharpen, t.nFrc, t.nStabilise);
    return 0;
}

int rdxgetosd(int nPort, const char *szPath)
{
    if (RdxDbgPortOk(nPort)) {
        PrintOsd(nPort, "rdxgetosd", szPath);
    }
    return 0;
}

int rdxgetosdall(const char *szPathPrefix)
{
    const std::string sPrefix = szPathPrefix != nullptr ? szPathPrefix : "";
    for (int i = 0; i < RDX_MAX_PORTS; i++) {
        // The port number goes between prefix and extension: "osd" gives osd0.bmp, osd1.bmp and so
        // on. The temporary string lives until PrintOsd returns, so its pointer is good for the
        // whole call. A null prefix counts as empty.
        PrintOsd(i, "rdxgetosd", (sPrefix + std::to_string(i) + ".bmp").c_str());
    }
    return 0;
}

int rdxgetcolor(int nPort, int nRegion)
{
    int anColor[4] = {};
    const int nRet = PLAYVX_GetColor(nPort, nRegion, &anColor[0], &anColor[1], &anColor[2], &anColor[3]);
    RdxConPrint("[%d]<%s> %d region:%d; color:%d-%d-%d-%d\n", nPort, "rdxgetcolor", nRet, nRegion, anColor[0],
                anColor[1], anColor[2], anColor[3]);
    return 0;
}

int rdxgetvolume(int nPort)
{
    RdxConPrint("[%d]<%s> volume:%d \n", nPort, "rdxgetvolume", PLAYVX_GetAudioVolume(nPort));
    return 0;
}

int rdxgetcapmute(int nPort)
{
    int nValue = 0;
    const int nRet = PLAYVX_GetAudCapMute(nPort, &nValue);
    RdxDecPrint(0, "[%d]<%s> return:%d volume:%d\n", nPort, "rdxgetcapmute", nRet, nValue);
    return 0;
}

int rdxgetcapvolume(int nPort)
{
    static const char *const kName = "rdxgetcapvolume";
    {
        // The lock serves only the check that prints the "no decode" line; it is released before
        // the exported call below.
        CFuncLock tLock(nPort);
        if (RdxDbgOwnPort(nPort, kName) == nullptr) {
            return 0;
        }
    }
    int nValue = 0;
    const int nRet = PLAYVX_GetAudCapVolume(nPort, &nValue);
    RdxConPrint("[%d]<%s> return:%d volume:%d\n", nPort, kName, nRet, nValue);
    return 0;
}

int rdxgetadpcm(int nPort)
{
    int nValue = 0;
    // The setting and the call's result are printed apart, so a 0 setting can be told from a
    // failed read.
    const int nRet = PLAYVX_GetDemuxAdpcm(nPort, &nValue);
    RdxConPrint("[%d]<%s> GetDemuxAdpcm set :%d; ret: %d\n", nPort, "rdxgetadpcm", nValue, nRet);
    return 0;
}
