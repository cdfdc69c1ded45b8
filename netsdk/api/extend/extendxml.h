/*
 * Operations, word tables, builders and parsers of the extension services:
 * PTZ extensions and deployment, their on-screen texts, reports and platforms,
 * and the traffic services. Builders write the whole message into a buffer of
 * nBufLen bytes and return 1, or 0 when it cannot be written; parsers read the
 * answer in place into the caller's record without clearing it first (offer
 * masks are added to what the field holds) and return 1, or 0 when the answer
 * is not usable.
 */
#ifndef NETSDK_API_EXTEND_EXTENDXML_H
#define NETSDK_API_EXTEND_EXTENDXML_H

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "netsdkextend.h"
#include "ulx/ulxtypes.h"

/* PTZ extensions and deployment. */
extern const TApiOp kOpGetPtzCapEx;
extern const TApiOp kOpGetPtzWlanDrv;
extern const TApiOp kOpSetPtzWlanDrv;
extern const TApiOp kOpGetParkingRecState;
extern const TApiOp kOpSetParkingRecState;
extern const TApiOp kOpGetDetectSensor;
extern const TApiOp kOpSetDetectSensor;
extern const TApiOp kOpGetProfeIntel;
extern const TApiOp kOpSetProfeIntel;

extern const CApiWords kWlanDrvWords;
extern const CApiWords kParkingRecWords;
extern const CApiWords kDeployModeWords;

int ParseXmlGetPtzCapEx(char *pszAnswer, TNetPtzCapEx *ptCap);
int ParseXmlGetPtzWlanDrvParam(char *pszAnswer, TNetPtzWlanDrvParam *ptParam);
int BuildXmlSetPtzWlanDrvParam(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPtzWlanDrvParam *ptParam);
/* Clears *pbSaveSuc first; 1 in it when "statuscode" is "true". */
int ParseXmlSetPtzWlanDrvParam(char *pszAnswer, u32 *pbSaveSuc);
int ParseXmlGetPtzPtzRarkingRecParam(char *pszAnswer, TNetPtzParkingRecParam *ptParam);
int BuildXmlSetPtzPtzRarkingRecParam(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                     const TNetPtzParkingRecParam *ptParam);
int ParseXmlGetExtDetectSensorCfg(char *pszAnswer, TNetExtDetectSensorCfg *ptCfg);
int BuildXmlSetExtDetectSensorCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                  const TNetExtDetectSensorCfg *ptCfg);
/* bFace: the face deployment, else the vehicle one. */
int BuildXmlGetExtProfeIntelCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, bool bFace);
int ParseXmlGetExtProfeIntelCfg(char *pszAnswer, TNetExtProfeIntelCfg *ptCfg, bool bFace);
int BuildXmlSetExtProfeIntelCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, bool bFace,
                                const TNetExtProfeIntelCfg *ptCfg);

/* Their on-screen texts. */
extern const TApiOp kOpGetParkingRecCfg;
extern const TApiOp kOpSetParkingRecCfg;
extern const TApiOp kOpGetViolationSnapCfg;
extern const TApiOp kOpSetViolationSnapCfg;
extern const TApiOp kOpGetCheckPointOsd;
extern const TApiOp kOpSetCheckPointOsd;

extern const CApiWords kParkingRecTypeWords;
extern const CApiWords kParkingRecNumWords;

int ParseXmlGetPtzPtzRarkingRecCfg(char *pszAnswer, TNetPtzParkingRecCfg *ptCfg);
int BuildXmlSetPtzPtzRarkingRecCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                   const TNetPtzParkingRecCfg *ptCfg);
int ParseXmlGetPtzViolationSnapCfg(char *pszAnswer, TNetPtzViolationSnapCfg *ptCfg);
int BuildXmlSetPtzViolationSnapCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                   const TNetPtzViolationSnapCfg *ptCfg);
int ParseXmlGetPtzCheckPointOsdCfg(char *pszAnswer, TNetPtzCheckPointOsdCfg *ptCfg);
int BuildXmlSetPtzCheckPointOsdCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                   const TNetPtzCheckPointOsdCfg *ptCfg);

/* Reports, platform, identity and remote control. */
extern const TApiOp kOpReportVideo;
extern const TApiOp kOpGetReportStatistics;
extern const TApiOp kOpSetPlatConfig;
extern const TApiOp kOpGetPlatConfig;
extern const TApiOp kOpSetVxmUserInfo;
extern const TApiOp kOpGetVxmUserInfo;
extern const TApiOp kOpSetRemoteCtrlServer;
extern const TApiOp kOpGetRemoteCtrlServer;

extern const CApiWords kReportEventWords;

int BuildXmlExtReportVideo(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetExtReportVideo *ptReport);
int ParseXmlGetExtReportStatistics(char *pszAnswer, TNetExtReportStatistics *ptStat);
int BuildXmlSetExtPlatConfig(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetExtPlatConfig *ptCfg);
int ParseXmlGetExtPlatConfig(char *pszAnswer, TNetExtPlatConfig *ptCfg);
int BuildXmlSetExtUserInfo(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetExtUserInfo *ptInfo);
int ParseXmlGetExtUserInfo(char *pszAnswer, TNetExtUserInfo *ptInfo);
int BuildXmlSetRemoteCtrlServerCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                   const TNetRemoteCtrlServerCfg *ptCfg);
int ParseXmlGetRemoteCtrlServerCfg(char *pszAnswer, TNetRemoteCtrlServerCfg *ptCfg);

/* Traffic services. */
extern const TApiOp kOpSubmitCarPic;
extern const TApiOp kOpUploadSubmitedCarPic;
extern const TApiOp kOpGetCarPicCombination;
extern const TApiOp kOpGetIllegalActivitySnap;
extern const TApiOp kOpSetIllegalActivitySnap;
extern const TApiOp kOpGetTrafficPlat;
extern const TApiOp kOpSetTrafficPlat;
extern const TApiOp kOpUploadViolationPicture;
extern const TApiOp kOpGetViolationCode;
extern const TApiOp kOpGetViolationPlace;

extern const CApiWords kUploadStateWords;

/* The part's Base64 text is made in a second buffer of the 5 MB class: 0 when none is free. */
int BuildXmlSubmitCarPicForRecognize(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                     const TNetSubmitCarPicInfo *ptInfo);
int ParseXmlSubmitCarPicForRecognize(char *pszAnswer, TNetCarPicInfo *ptInfo);
int BuildXmlUploadSubmitedCarPic(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCarPicList *ptList);
int BuildXmlGetCarPicCombinationList(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nNeedNum);
int ParseXmlGetCarPicCombinationList(char *pszAnswer, TNetCarPicCombinationList *ptList);
int BuildXmlGetIllegalActivitySnapCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId);
int ParseXmlGetIllegalActivitySnapCfg(char *pszAnswer, TNetIllegalActivitySnapCfg *ptCfg);
int BuildXmlSetIllegalActivitySnapCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                      const TNetIllegalActivitySnapCfg *ptCfg);
int ParseXmlGetTrafficPlatCfg(char *pszAnswer, TNetTrafficPlatCfg *ptCfg);
int BuildXmlSetTrafficPlatCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetTrafficPlatCfg *ptCfg);
int BuildXmlUploadViolationPicture(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                   const TNetViolationPicture *ptPicture);
int ParseXmlGetViolationCode(char *pszAnswer, TNetViolationCodeList *ptList);
int ParseXmlGetViolationPlace(char *pszAnswer, TNetViolationPlaceList *ptList);

#endif
