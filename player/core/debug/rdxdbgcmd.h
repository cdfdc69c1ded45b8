/* The engine's debug commands, called by name from the platform console with
 * integers and strings; they report by printing. Ports outside 0..255 are
 * passed over. */
#ifndef RENDIX_CORE_DEBUG_RDXDBGCMD_H
#define RENDIX_CORE_DEBUG_RDXDBGCMD_H

#include "rdxexport.h"
#include "rdxwindow.h"

RDX_API int rdxhelp(void);

/* Status and errors */
RDX_API int rdxshowall(void);
RDX_API int rdxshow(int nPort);
RDX_API int rdxgeterror(int nPort);
RDX_API int rdxgettimer(int nPort);
RDX_API int rdxgetremain(int nPort);
RDX_API int rdxfilestatis(int nPort);
RDX_API int rdxgetdrawmode(int nPort);
RDX_API int rdxgetdrawnum(int nPort);
RDX_API int rdxgetdectype(int nPort);
RDX_API int rdxgetmodu(int nPort);
RDX_API int rdxgetosd(int nPort, const char *szPath);
RDX_API int rdxgetosdall(const char *szPathPrefix);
RDX_API int rdxgetcolor(int nPort, int nRegion);
RDX_API int rdxgetvolume(int nPort);
RDX_API int rdxgetcapmute(int nPort);
RDX_API int rdxgetcapvolume(int nPort);
RDX_API int rdxgetadpcm(int nPort);

/* Logging and switches */
RDX_API int rdxpl(int nLevel);
RDX_API int rdxtimer(int nLevel);
RDX_API int rdxlog(int nLevel, int bFile, int bTelnet, int bPrint, int bLogcat, const char *szDir, int nFiles);
RDX_API int rdxcallback(int nPort, int nNumber, int bEnable);
RDX_API int rdxreencmode(int nPort, int nMode);
/* Holds nBlocks (at most RDX_DBG_MALLOC_MAX) blocks of RDX_DBG_MALLOC_BLOCK
 * bytes until the next call, which frees them first; the number held. */
RDX_API int rdxmalloc(int nBlocks);
#define RDX_DBG_MALLOC_MAX 2048
#define RDX_DBG_MALLOC_BLOCK 524288

/* Play control and settings */
RDX_API int rdxplay(int nPort, RDX_HWND hWnd);
RDX_API int rdxstop(int nPort);
RDX_API int rdxplayfile(int nPort, const char *szFile, RDX_HWND hWnd, int nFileType);
RDX_API int rdxstopfile(int nPort);
/* Replays the file on a thread of its own until called again for the port without a file. */
RDX_API int rdxplayround(int nPort, const char *szFile, RDX_HWND hWnd);
RDX_API int rdxcreatedecode(int nPort, const char *szCompany);
RDX_API int rdxdeldecode(int nPort);
RDX_API int rdxdeleteall(void);
RDX_API int rdxpause(int nPort, int bPause);
RDX_API int rdxfast(int nPort, int bFast);
RDX_API int rdxspeed(int nPort, int nSpeed);
RDX_API int rdxonebyone(int nPort);
RDX_API int rdxoneback(int nPort);
RDX_API int rdxsetfiletime(int nPort, int nMs);
RDX_API int rdxsetfilepos(int nPort, int nTenths);
RDX_API int rdxsettimer(int nPort, int nMode);
RDX_API int rdxsetstreammode(int nPort, int nMode);
RDX_API int rdxresetbuf(int nPort);
RDX_API int rdxdelay(int nPort, int nVideoStart, int nVideoFast, int nAudioStart);
RDX_API int rdxdectype(int nPort, int nType);
RDX_API int rdxvdstate(int nPort, int nType, int n0, int n1, int n2, int n3, int n4, int n5, int n6, int n7);
RDX_API int rdxsethw(int nPort, int bHw);
RDX_API int rdxcatdata(int nPort, int nTime, int nUnits);

/* Display and image */
RDX_API int rdxsetregion(int nPort, int nRegion, int nLeft, int nTop, int nRight, int nBottom, RDX_HWND hWnd,
                         int bEnable);
RDX_API int rdxsetvb(int nPort, int bEnable);
RDX_API int rdxclrwin(int nPort, int nFlag);
RDX_API int rdxsetangle(int nPort, int nAngle);
RDX_API int rdxdrawmode(int nMode);
RDX_API int rdxsetdrawnum(int nPort, int nNum);
RDX_API int rdxsetcolor(int nPort, int nRegion, int nBrightness, int nContrast, int nSaturation, int nHue);
RDX_API int rdxrefresh(int nPort, int nRegion);
RDX_API int rdxdenoise(int nPort, int bEnable, int nLevel);
/* With flag 0x10 the four colour values come from standard input, each
 * waited for a bounded time (0 when none comes). */
RDX_API int rdxsetmodu(int nPort, int nFlags, int nDenoise, int nSharpen, int nFrc, int nStabilise, int bEnable);
RDX_API int rdxsetmoduregion(int nPort, int nCount, int nX, int nY, int nDx, int nDy);
RDX_API int rdxsnap(int nPort, const char *szFile, int nType, RDX_HWND hWnd);
RDX_API int rdxcat(int nPort, const char *szFile, int nWidth, int nHeight, int nType);
/* Writes "getbmp.bmp" into the engine's debug folder. */
RDX_API int rdxbmp(int nPort);
RDX_API int rdxconvertfile(const char *szSrc, int nWidth, int nHeight, int nSrcType, const char *szDst, int nDstType);
RDX_API int rdxosd(int nPort, int bOn, const char *szBmpFile, int nWidth, int nHeight);
RDX_API int rdxosdex(int nPort, int nMode, int bOn, int nColor, int nFontSize, int nRotation, const char *szText);

/* Audio */
RDX_API int rdxsetvolume(int nPort, int nVolume);
RDX_API int rdxsetmute(int nPort, int bMute);
RDX_API int rdxsetmutex(int nPort, int bMutex);
RDX_API int rdxablemutex(int nPort, int bEnable);
RDX_API int rdxjustwave(int nPort, int nCoefficient);
RDX_API int rdxsetcapvolume(int nPort, int nVolume);
RDX_API int rdxsetcap(int nPort, int bCap, int nType, int nChannels, int nBitWidth, int nSampleRate);
RDX_API int rdxsavecappcm(int nPort, int bAgc, int nAgcLevel, int bSpe, int nSpeLevel, int bAec, int bSavePcm);
RDX_API int rdxplaysound(int nPort, int bOn);
RDX_API int rdxplaysoundex(int nPort, const char *szFile);
RDX_API int rdxsetadpcm(int nPort, int nValue);
RDX_API int rdxaudreenc(int nPort, int nType, int nChannels, int nBitWidth, int nSampleRate, int nStream);
RDX_API int rdxaudsync(int nPort, int bSync, int nTsType);
RDX_API int rdxaudstream(int nPort, int nStream);

/* A replay loop of rdxplayround runs for the port. */
bool RdxDbgRoundPlaying(int nPort);

/* Registers every command above (and the other modules' help sections'
 * commands stay with their modules) under szModule. */
void RdxRegistDebugCmds(const char *szModule);

#endif
