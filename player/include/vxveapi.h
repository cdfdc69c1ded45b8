/* The video encoder module's flat calls over 72 encoder ports, its
 * port-less snapshot and its debug commands. Results are 0 or a code. */
#ifndef RENDIX_VXVEAPI_H
#define RENDIX_VXVEAPI_H

#include <stdint.h>

#include "rdxexport.h"
#include "vxencparam.h"
#include "vxosdconfig.h"

#define VXVE_MAX_PORTS 72

RDX_API int VXVE_Startup(void);
RDX_API int VXVE_Cleanup(void);
RDX_API int VXVE_GetVersion(void);
RDX_API int VXVE_Create(unsigned *pnPort);
RDX_API int VXVE_InputVideoData(unsigned nPort, TVEncFrame *ptFrame);
RDX_API int VXVE_SetEncodeCallback(unsigned nPort, PFVEncEncodeCB pfCallBack, void *pUser);
RDX_API int VXVE_SetEncodeObserver(unsigned nPort, PFVEncObserver pfObserver);
RDX_API int VXVE_StartEncode(unsigned nPort, TVEncParam *ptParam);
RDX_API int VXVE_StopEncode(unsigned nPort);
RDX_API int VXVE_SetEncParam(unsigned nPort, int nFps, int nCap, int nBitRate, int nWidth, int nHeight, int nQp,
                             int nKey, int nProfile, int nLevel, int nBFrames, int nType, int nMD5);
RDX_API int VXVE_ForceKeyFrame(unsigned nPort);
RDX_API int VXVE_ResetDevice(unsigned nPort);
RDX_API int VXVE_Close(unsigned nPort);
RDX_API int VXVE_EnableHwAcceleration(unsigned nPort, int bHw);
RDX_API int VXVE_EnableMD5(unsigned nPort, int bEnable);
RDX_API int VXVE_SetOsdParamEx(unsigned nPort, VX_OSD_MODECONFIG *ptConfig);
RDX_API int VXVE_SetRunTimeInfoCallBack(unsigned nPort, PFVEncRunTimeInfoCB pfCallBack, void *pUser);
/* kind 0 a 32-bit BMP, 6 a 24-bit BMP, 1..5 a JPEG of falling quality. */
RDX_API int VXVE_EncodeJpeg(TVEncFrame *ptFrame, int nWidth, int nHeight, int nKind, const char *szPath);
/* A path opens the raw-input dump for the next nCount frames; null closes it. */
RDX_API int VXVE_SaveYuv(int nPort, char *szPath, int nCount);
/* A path opens the bitstream dump (path, "path.txt", "path.info"); null closes it. */
RDX_API int VXVE_SaveBit(int nPort, char *szPath);

/* Debug commands of the console. */
RDX_API int rdxvehelp(void);
RDX_API int rdxvestop(unsigned nPort, int bStop);
RDX_API int rdxvesavebit(unsigned nPort, char *szPath);
RDX_API int rdxvesaveyuv(unsigned nPort, char *szPath, int nCount);
RDX_API int rdxvekey(unsigned nPort);
RDX_API int rdxvesave(unsigned nPort, int nValue);
RDX_API int rdxvesnap(const char *szFileName, int nMediaType, int nWidth, int nHeight);

#endif
