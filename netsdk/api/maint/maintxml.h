/*
 * Operations, word tables, builders and parsers of the maintenance calls.
 * Builders write the whole message into a buffer of nBufLen bytes and return
 * 1, or 0 when it cannot be written; parsers read the answer in place, clear
 * their record first and return 1, or 0 when the answer is not usable (the
 * record then holds what was read before the failing step).
 */
#ifndef NETSDK_API_MAINT_MAINTXML_H
#define NETSDK_API_MAINT_MAINTXML_H

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "netsdkmaint.h"
#include "ulx/ulxtypes.h"

/* How many bad sectors every result request asks for: the record's capacity, whatever the caller wants. */
#define MAINT_BAD_SECTOR_NEED 50
/* The part of the check information the recorder takes. */
#define MAINT_CHECK_INFO_SENT 132

extern const CApiWords kExDiskTypeWords;
extern const CApiWords kSmartResultWords;
extern const CApiWords kSmartAttrStatusWords;
extern const CApiWords kBadSectorScopeWords;
extern const CApiWords kBadSectorCmdWords;
extern const CApiWords kBadSectorStateWords;
extern const CApiWords kRecoverWords;
extern const CApiWords kAutoMaintWords;

extern const TApiOp kOpGetExDisks; /* the envelope alone */
extern const TApiOp kOpSmartTest;
extern const TApiOp kOpGetDiskGeoInfo;
extern const TApiOp kOpBadSectorGetTask; /* the envelope alone */
extern const TApiOp kOpBadSectorCreate;
extern const TApiOp kOpBadSectorCtrl;
extern const TApiOp kOpBadSectorStop;
extern const TApiOp kOpBadSectorResult;
extern const TApiOp kOpConfigExport;
extern const TApiOp kOpConfigImport;
extern const TApiOp kOpUpgradePrepare;
extern const TApiOp kOpUpgradeState; /* the envelope alone */
extern const TApiOp kOpFactoryDef;
extern const TApiOp kOpGetRecoveryInfo;  /* the envelope alone */
extern const TApiOp kOpGetAutoMaintain;  /* the envelope alone */
extern const TApiOp kOpSetAutoMaintain;

int ParseXmlGetExDisks(char *pszAnswer, TNetExDiskList *ptList);
/* SmartTestReq and GetDiskGeoInfoReq: the disk id alone. */
int BuildXmlDiskId(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nDiskId);
int ParseXmlSmartTest(char *pszAnswer, TNetDiskSmartInfo *ptInfo);
int ParseXmlGetDiskGeoInfo(char *pszAnswer, TNetDiskGeoInfo *ptInfo);
int ParseXmlBadSectorTaskInfo(char *pszAnswer, TNetBadSectorTaskInfo *ptInfo);
int BuildXmlBadSectorCreate(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nDiskId, u32 eCheckType);
/* *pnTaskId keeps its value when the answer names no task. */
int ParseXmlBadSectorCreate(char *pszAnswer, s32 *pnTaskId);
int BuildXmlBadSectorCtrl(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId, u32 eCmd);
int BuildXmlBadSectorStop(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId);
int BuildXmlBadSectorResult(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId, u64 qwStartPos);
int ParseXmlBadSectorResult(char *pszAnswer, TNetBadSectorResult *ptResult);

/* ConfigExportReq and ConfigImportReq: the path (null: empty) inside "GUI". */
int BuildXmlConfigFile(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszPath);
int BuildXmlUpgradePrepare(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetUpgradePrepare *ptPrepare);
/* pszState (NET_UPGRADE_STATE_LEN bytes) keeps its text when the answer names no state. */
int ParseXmlUpgradeState(char *pszAnswer, char *pszState);
int BuildXmlFactoryDef(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetFactoryDef *ptDef);
int ParseXmlGetRecoveryInfo(char *pszAnswer, u32 *peRecoverType);
int ParseXmlGetAutoMaintain(char *pszAnswer, TNetAutoMaintainCfg *ptCfg);
int BuildXmlSetAutoMaintain(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAutoMaintainCfg *ptCfg);

#endif
