// The display and image commands.
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/api/rdxsettings.h"
#include "core/debug/rdxdbgcmd.h"
#include "core/debug/rdxdbgout.h"
#include "rdxplay.h"

namespace {
// Drives the picture side of a port from the console: regions, colour, filters, snapshots, file
// conversion and overlays. Each command takes plain integers and strings, fills the structure its
// PLAYVX_ call wants where there is one, and passes it on. Most print the outcome and return 0;
// rdxsetdrawnum and rdxosd hand back the call's result instead. Saving, converting and fetching a
// bitmap go through RdxDbgOnFullStack. Nothing is kept between commands, so buffers and structures
// live only as long as the call that uses them.
const int kConvertI420 = 112;
const int kConvertNV12 = 111;
const size_t kOsdTextMax = 127;
const int kModuAdjust = 0x10;
const int kStdinWaitMs = 1000;
// A BMP file header of 14 bytes plus an info header of 40.
const size_t kBmpHeader = 54;

// An empty file and one that cannot be opened both give an empty vector; pbOpened tells them
// apart. A null path counts as not opened.
std::vector<uint8_t> ReadWhole(const char *szPath, bool *pbOpened)
{
    std::vector<uint8_t> v;
    FILE *p = szPath != nullptr ? fopen(szPath, "rb") : nullptr;
    *pbOpened = p != nullptr;
    if (p == nullptr) {
        return v;
    }
    uint8_t ach[65536];
    for (size_t n; (n = fread(ach, 1, sizeof(ach), p)) > 0;) {
        v.insert(v.end(), ach, ach + n);
    }
    fclose(p);
    return v;
}

// One integer from standard input, or 0 when nothing comes within the wait.
int ReadStdinValue()
{
    pollfd t = {STDIN_FILENO, POLLIN, 0};
    if (poll(&t, 1, kStdinWaitMs) != 1 || (t.revents & POLLIN) == 0) {
        return 0;
    }
    char ach[64] = {};
    ssize_t n = 0;
    size_t nAt = 0;
    // Reads single bytes from the descriptor, past stdio, so that input after the line feed stays
    // there for the next poll and the next value. At most 63 characters are taken, which leaves
    // room for the terminator.
    while (nAt + 1 < sizeof(ach) && (n = read(STDIN_FILENO, ach + nAt, 1)) == 1 && ach[nAt] != '\n') {
        nAt++;
    }
    // Replaces the line feed: "12" and a line feed become the string "12" and the result 12. Text
    // that is no number gives 0.
    ach[nAt] = '\0';
    return atoi(ach);
}
}  // namespace

int rdxsetregion(int nPort, int nRegion, int nLeft, int nTop, int nRight, int nBottom, RDX_HWND hWnd, int bEnable)
{
    RDX_RECT rc = {nLeft, nTop, nRight, nBottom};
    const int nRet = PLAYVX_SetDisplayRegion(nPort, nRegion, &rc, hWnd, bEnable);
    RdxConPrint("[%d]<%s> return:%d rect:%d-%d-%d-%d Wnd:%lx\n", nPort, "rdxsetregion", nRet, nLeft, nTop, nRight,
                nBottom, hWnd);
    return 0;
}

int rdxsetvb(int nPort, int bEnable)
{
    // Called in a statement of its own because the order in which arguments are evaluated is not
    // fixed; inside the print, the error could be read before the call was made.
    const int nRet = PLAYVX_VerticalSyncEnable(nPort, bEnable);
    RdxConPrint("[%d]<%s> return:%d enable:%d err:%d\n", nPort, "rdxsetvb", nRet, bEnable, PLAYVX_GetLastError(nPort));
    return 0;
}

int rdxclrwin(int nPort, int nFlag)
{
    RdxConPrint("[%d]<%s> %d eFlag:%d \n", nPort, "rdxclrwin", PLAYVX_ClearWindow(nPort, nFlag), nFlag);
    return 0;
}

int rdxsetangle(int nPort, int nAngle)
{
    RdxConPrint("[%d]<%s> return:%d angle:%d\n", nPort, "rdxsetangle", PLAYVX_SetRotateAngle(nPort, nAngle), nAngle);
    RdxConPrint("0度旋转（正常），90度旋转，180旋转，270旋转（目前不予实现），默认为正常\n");
    return 0;
}

int rdxdrawmode(int nMode)
{
    // The draw mode is set without a port number, so it is not a setting of one port.
    RdxConPrint("<%s> mode: %d[0:d3d,1:ddraw,2:drawdib] ret: %d", "rdxdrawmode", nMode, PLAYVX_SetDrawMode(nMode));
    return 0;
}

int rdxsetdrawnum(int nPort, int nNum)
{
    return PLAYVX_SetDisplayBuf(nPort, nNum);
}

int rdxsetcolor(int nPort, int nRegion, int nBrightness, int nContrast, int nSaturation, int nHue)
{
    const int nRet = PLAYVX_SetColor(nPort, nRegion, nBrightness, nContrast, nSaturation, nHue);
    RdxConPrint("[%d]<%s> %d region:%d; color:%d-%d-%d-%d\n", nPort, "rdxsetcolor", nRet, nRegion, nBrightness,
                nContrast, nSaturation, nHue);
    return 0;
}

int rdxrefresh(int nPort, int nRegion)
{
    RdxConPrint("[%d]<%s> %d region:%d\n", nPort, "rdxrefresh", PLAYVX_RefreshPlay(nPort, nRegion), nRegion);
    return 0;
}

int rdxdenoise(int nPort, int bEnable, int nLevel)
{
    RdxConPrint("[%d]<%s> %d enable:%d level:%d\n", nPort, "rdxdenoise", PLAYVX_DenoiseFilter(nPort, bEnable, nLevel),
                bEnable, nLevel);
    return 0;
}

int rdxsetmodu(int nPort, int nFlags, int nDenoise, int nSharpen, int nFrc, int nStabilise, int bEnable)
{
    static const char *const kName = "rdxsetmodu";
    // Zeroed, so the four adjust values stay 0 when the flag for them is not given.
    PLAYVX_MODU_CONFIG t = {};
    t.nDenoise = nDenoise;
    t.nSharpen = nSharpen;
    t.nFrc = nFrc;
    t.nStabilise = nStabilise;
    if ((nFlags & kModuAdjust) != 0) {
        static const char *const kPrompts[4] = {"set 亮度调节值\n", "set 对比度调节值\n", "set 饱和度调节值\n",
                                                "set 色度调节值\n"};
        // Asks for brightness, contrast, saturation and hue, in this order. If nothing is typed,
        // each takes its one second wait, about four in all.
        for (int i = 0; i < 4; i++) {
            fputs(kPrompts[i], stdout);
            // Pushes the prompt out before the wait, as stdout may be buffered when it is not a
            // terminal.
            fflush(stdout);
            t.anAdjust[i] = ReadStdinValue();
        }
    }
    const int nRet = PLAYVX_SetModuConfig(nPort, nFlags, &t, bEnable);
    if (nRet != 1) {
        RdxDecPrint(0, "[%d]<%s> mode: 0x%x, denoise: %d, sharp: %d, frc: %d, stab: %d fail: %d\n", nPort, kName,
                    static_cast<unsigned>(nFlags), nDenoise, nSharpen, nFrc, nStabilise, PLAYVX_GetLastError(nPort));
    }
    RdxDecPrint(1, "[%d]<%s> mode: 0x%x, denoise: %d, sharp: %d, frc: %d, stab: %d\n", nPort, kName,
                static_cast<unsigned>(nFlags), nDenoise, nSharpen, nFrc, nStabilise);
    return 0;
}

int rdxsetmoduregion(int nPort, int nCount, int nX, int nY, int nDx, int nDy)
{
    static const char *const kName = "rdxsetmoduregion";
    for (int i = 0; i < nCount; i++) {
        // Lays squares along a diagonal with gaps between them. From 0,0 with steps of 10, region
        // 0 is 20-20-30-30 and region 1 is 40-40-50-50. A count of 0 or less sets none, and a
        // failing region does not stop the rest.
        RDX_RECT rc = {nX + 2 * nDx, nY + 2 * nDy, nX + 3 * nDx, nY + 3 * nDy};
        if (PLAYVX_SetModuRegion(nPort, i, &rc) != 1) {
            RdxDecPrint(0, "[%d][%d]<%s> fail: %d\n", nPort, i, kName, PLAYVX_GetLastError(nPort));
        }
        RdxDecPrint(1, "[%d]<%s> region: %d; rect: %d-%d-%d-%d\n", nPort, kName, i, rc.left, rc.top, rc.right,
                    rc.bottom);
        nX += 2 * nDx;
        nY += 2 * nDy;
    }
    return 0;
}

int rdxsnap(int nPort, const char *szFile, int nType, RDX_HWND hWnd)
{
    static const char *const kName = "rdxsnap";
    // The window and the file are independent: either, both or neither may be given, and each
    // prints its own result.
    if (hWnd != 0) {
        const int nRet = PLAYVX_Snapshot(nPort, reinterpret_cast<void *>(hWnd));
        RdxConPrint("[%d]<%s> PLAYVX_Snapshot:%d hWnd:%lx\n", nPort, kName, nRet, hWnd);
    }
    if (szFile != nullptr && *szFile != '\0') {
        const int nRet = RdxDbgOnFullStack([=] { return PLAYVX_SaveSnapshot(nPort, szFile, nType); });
        RdxConPrint("[%d]<%s> PLAYVX_SaveSnapshot:%d file: %s\n", nPort, kName, nRet, szFile);
    }
    return 0;
}

int rdxcat(int nPort, const char *szFile, int nWidth, int nHeight, int nType)
{
    // A null file name is passed on as it is; only the log line replaces it with an empty string.
    const int nRet =
        RdxDbgOnFullStack([=] { return PLAYVX_CatchResizePic(nPort, szFile, nWidth, nHeight, nType); });
    RdxDecPrint(0, "[%d]<%s> PLAYVX_SaveSnapshot:%d file: %s\n", nPort, "rdxcat", nRet, szFile != nullptr ? szFile : "");
    return 0;
}

int rdxbmp(int nPort)
{
    static const char *const kName = "rdxbmp";
    int nWidth = 0;
    int nHeight = 0;
    PLAYVX_GetPictureSize(nPort, &nWidth, &nHeight);
    int nRet = 0;
    // The limit also keeps the buffer size within an int: 16384x16384 at 4 bytes per pixel plus
    // the header is 1073741878. A size still at 0 means there is no picture, and nothing is
    // fetched.
    if (nWidth > 0 && nHeight > 0 && nWidth <= 16384 && nHeight <= 16384) {
        std::vector<uint8_t> v(static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) * 4 + kBmpHeader);
        int nOut = 0;
        // Captured by reference because the call fills both v and nOut, which are used right
        // after.
        nRet = RdxDbgOnFullStack([&] { return PLAYVX_GetBmp(nPort, v.data(), static_cast<int>(v.size()), &nOut); });
        // Into the engine's debug folder, never a shared current directory.
        const int fd = nRet == 1 ? RdxDebugOpen("getbmp.bmp") : -1;
        if (fd >= 0) {
            // The reported length is used only when it lies between 1 and the buffer size;
            // otherwise the whole buffer is written.
            const size_t nLen = nOut > 0 && static_cast<size_t>(nOut) <= v.size() ? static_cast<size_t>(nOut) : v.size();
            // A short write counts as a failure and turns the printed result into 0.
            if (write(fd, v.data(), nLen) != static_cast<ssize_t>(nLen)) {
                nRet = 0;
            }
            close(fd);
        }
    }
    printf("[%d]<%s> ret[%d]\n", nPort, kName, nRet);
    fflush(stdout);
    return 0;
}

int rdxconvertfile(const char *szSrc, int nWidth, int nHeight, int nSrcType, const char *szDst, int nDstType)
{
    static const char *const kName = "rdxconvertfile";
    // Checked before anything is allocated, and small enough that nSize later fits an int. The
    // number at the end of the message tells the cases apart: 1 for a bad size or source type, 2
    // for a file that does not open.
    if (nWidth <= 0 || nHeight <= 0 || nWidth > 16384 || nHeight > 16384 ||
        (nSrcType != kConvertI420 && nSrcType != kConvertNV12)) {
        RdxDecPrint(0, "<%s> src file type cannot open: %s, srcbuf: %p,error: %d\n", kName, szSrc != nullptr ? szSrc : "",
                    static_cast<void *>(nullptr), 1);
        return 0;
    }
    // One picture with colour at a quarter of the resolution: 640x480 gives 460800 bytes. A
    // shorter file is refused below, and of a longer one only the first picture is converted.
    const size_t nSize = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) * 3 / 2;
    FILE *p = szSrc != nullptr ? fopen(szSrc, "rb") : nullptr;
    if (p == nullptr) {
        RdxDecPrint(0, "<%s> src file type cannot open: %s, srcbuf: %p,error: %d\n", kName, szSrc != nullptr ? szSrc : "",
                    static_cast<void *>(nullptr), 2);
        return 0;
    }
    std::vector<uint8_t> v(nSize);
    const size_t nRead = fread(v.data(), 1, nSize, p);
    fclose(p);
    if (nRead != nSize) {
        RdxDecPrint(0, "<%s> src file: %s read fail\n", kName, szSrc);
        return 0;
    }
    int nRet = 0;
    const char *szKind = nullptr;
    // 0 writes a BMP and 1 a JPEG. Any other type is refused only here, after the source has been
    // read.
    if (nDstType == 0) {
        szKind = "bmp";
        nRet = RdxDbgOnFullStack([&] {
            return PLAYVX_ConvertToBmpFile(v.data(), static_cast<int>(nSize), nWidth, nHeight, nSrcType, szDst);
        });
    } else if (nDstType == 1) {
        szKind = "jpg";
        nRet = RdxDbgOnFullStack([&] {
            return PLAYVX_ConvertToJpegFile(v.data(), static_cast<int>(nSize), nWidth, nHeight, nSrcType, szDst);
        });
    } else {
        RdxDecPrint(0, "<%s> dst file type: %d\n", kName, nDstType);
        return 0;
    }
    RdxDecPrint(0, "<%s> dst file type: %d-%s, Ret: %d\n", kName, nDstType, szKind, nRet);
    return 0;
}

int rdxosd(int nPort, int bOn, const char *szBmpFile, int nWidth, int nHeight)
{
    // Every value but 1 needs no picture, so the file is not touched and a null parameter goes
    // along with the value as given.
    if (bOn != 1) {
        return PLAYVX_SetOsdParam(nPort, nullptr, bOn);
    }
    bool bOpened = false;
    std::vector<uint8_t> v = ReadWhole(szBmpFile, &bOpened);
    if (!bOpened) {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]<%s> filename:%s", nPort, "rdxosd",
                    szBmpFile != nullptr ? szBmpFile : "");
        return 0;
    }
    PLAYVX_OSD_PARAM t = {};
    // Width and height take the last two places; the first two stay 0 from the initialiser.
    t.anPos[2] = nWidth;
    t.anPos[3] = nHeight;
    t.nBmpLen = static_cast<int32_t>(v.size());
    // Points into v, which therefore has to outlive the call below.
    t.pBmp = v.data();
    return PLAYVX_SetOsdParam(nPort, &t, 1);
}

int rdxosdex(int nPort, int nMode, int bOn, int nColor, int nFontSize, int nRotation, const char *szText)
{
    VX_OSD_MODECONFIG t = {};
    t.dwSize = VX_OSD_MODECONFIG_SIZE;
    t.dwMode = static_cast<uint32_t>(nMode);
    t.nEnable = bOn;
    t.dwColor = static_cast<uint32_t>(nColor);
    t.nFontSize = nFontSize;
    t.nRotation = nRotation;
    t.nLayer = 1;
    if (szText != nullptr) {
        // Copies at most 127 characters and never into the last byte of the field. strncpy adds no
        // terminator to a text that is cut, so the zeroed structure has to supply it. A null text
        // leaves the field empty.
        strncpy(t.szText, szText, kOsdTextMax < sizeof(t.szText) - 1 ? kOsdTextMax : sizeof(t.szText) - 1);
    }
    const int nRet = PLAYVX_SetOsdParamEx(nPort, &t);
    RdxConPrint("[%d]<%s> osdmod:%d; open: %d; color:%d; fontsize:%d; rota:%d, para:%d; ret:%d %s\n", nPort, "rdxosdex",
                nMode, bOn, nColor, nFontSize, nRotation, t.nLayer, nRet, t.szText);
    return 0;
}
