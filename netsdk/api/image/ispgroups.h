/* The image-setting groups built so far, and the capability and basic-settings calls. */
#ifndef NETSDK_API_IMAGE_ISPGROUPS_H
#define NETSDK_API_IMAGE_ISPGROUPS_H

#include "api/image/ispgroup.h"
#include "netsdkimage.h"

/* "ImageParam" reads and writes like a group but has its own exports (camera branch, no record check). */
extern const TIspGroup kIspImageParam;
extern const TIspGroup kIspGain;
extern const TIspGroup kIspIris;
extern const TIspGroup kIspShutter;
extern const TIspGroup kIspFreqMode;
extern const TIspGroup kIspSceneMode;
extern const TIspGroup kIspImageEnhance;
extern const TIspGroup kIspStablizer;
extern const TIspGroup kIspCombinHdr;
extern const TIspGroup kIspDoubleLensMode;
extern const TIspGroup kIspExpAllAuto;
extern const TIspGroup kIspProExposure;
extern const TIspGroup kIspFocus;
extern const TIspGroup kIspWhiteBalance;
extern const TIspGroup kIspDayNightSwitch;
extern const TIspGroup kIspDenoise2D;
extern const TIspGroup kIspDenoise3D;
extern const TIspGroup kIspDynamicRegulate;
extern const TIspGroup kIspFlipAndPlayBack;
extern const TIspGroup kIspInfrared;
extern const TIspGroup kIspLaser;
extern const TIspGroup kIspLdc;
extern const TIspGroup kIspDemist;

extern const TApiOp kOpGetNvrChnCapListIsp;

/* "GetNvrChnCapListReq" asking for "ISP" of ptCap->nChnId; 0 for a null record. */
int BuildXmlGetIspCap(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetIspCap *ptCap);
/* An "ISP" element that is missing or not "ok" leaves the record as it was and succeeds. */
int ParseXmlGetIspCap(char *pszAnswer, TNetIspCap *ptCap);
/* The "ImageParam" Get; 0 for a null record. */
int BuildXmlGetIspCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetIspCfg *ptCfg);
int ParseXmlGetIspCfg(char *pszAnswer, TNetIspCfg *ptCfg);
int BuildXmlSetIspCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetIspCfg *ptCfg);

#endif
