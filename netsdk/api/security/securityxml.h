/*
 * Operations, word tables, builders and parsers of the security calls: RTSP
 * authentication, the security service, the plain and extended address
 * filters, serial ports and the security module. Builders write the whole
 * message into a buffer of nBufLen bytes and return 1, or 0 when it cannot be
 * written; parsers clear the caller's record, read the answer in place and
 * return 1, or 0 when it is not usable. No text is converted.
 */
#ifndef NETSDK_API_SECURITY_SECURITYXML_H
#define NETSDK_API_SECURITY_SECURITYXML_H

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "netsdksecurity.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetRtspAuth;
extern const TApiOp kOpSetRtspAuth;
extern const TApiOp kOpGetSecurityCfg;
extern const TApiOp kOpSetSecurityCfg;
extern const TApiOp kOpGetIpFilter;
extern const TApiOp kOpSetIpFilter;
extern const TApiOp kOpGetAddrFilter;
extern const TApiOp kOpSetAddrFilter;

extern const CApiWords kRtspAuthWords;
extern const CApiWords kIpFilterTypeWords;
extern const CApiWords kFilterModeWords;

int ParseXmlGetRtspAuthInfo(char *pszAnswer, TNetRtspAuthInfo *ptInfo);
int BuildXmlSetRtspAuthInfo(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetRtspAuthInfo *ptInfo);
int ParseXmlGetSecurityServiceInfo(char *pszAnswer, TNetSecurityServiceInfo *ptInfo);
int BuildXmlSetSecurityServiceInfo(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                   const TNetSecurityServiceInfo *ptInfo);
int ParseXmlGetIpAddrFilterCfg(char *pszAnswer, TNetIpAddrFilterCfg *ptCfg);
/* 0 for a list of more than 64 entries. */
int BuildXmlSetIpAddrFilterCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetIpAddrFilterCfg *ptCfg);
int ParseXmlGetAddrFilterCfg(char *pszAnswer, TNetAddrFilterCfg *ptCfg);
/* 0 for a list of more than 64 entries. */
int BuildXmlSetAddrFilterCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAddrFilterCfg *ptCfg);

extern const TApiOp kOpGetDeviceCapability;
extern const TApiOp kOpGetOvtrStatus;
extern const TApiOp kOpGetOvtrPwdMgrSrv;
extern const TApiOp kOpSetOvtrPwdMgrSrv;
extern const TApiOp kOpGetOvtrLogin;
extern const TApiOp kOpSetOvtrLogin;
/* The serial port operations' paths name the port. */
extern const char kSerialGetPathFmt[];
extern const char kSerialSetPathFmt[];
extern const char kSerialSetRoot[];

extern const CApiWords kSerialTypeWords;
extern const CApiWords kSerialWorkWords;
extern const CApiWords kBaudRateWords;
extern const CApiWords kDataBitWords;
extern const CApiWords kStopBitWords;
extern const CApiWords kParityWords;
extern const CApiWords kFlowCtrlWords;

int ParseXmlGetDeviceCapability(char *pszAnswer, TNetDeviceCapability *ptCap);
int ParseXmlGetSerialPortInfo(char *pszAnswer, TNetSerialPortInfo *ptInfo);
int BuildXmlSetSerialPortInfo(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen,
                              const TNetSerialPortInfo *ptInfo);
int ParseXmlGetOvtrStatus(char *pszAnswer, TNetOvtrStatus *ptStatus);
int ParseXmlGetOvtrPwdMgrSrvInfo(char *pszAnswer, TNetOvtrPwdMgrSrvInfo *ptInfo);
int BuildXmlSetOvtrPwdMgrSrvInfo(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                 const TNetOvtrPwdMgrSrvInfo *ptInfo);
/* 0 also for a password whose decoded form does not fit the record with its terminator. */
int ParseXmlGetOvtrUserInfo(char *pszAnswer, TNetOvtrUserInfo *ptInfo);
int BuildXmlSetOvtrUserInfo(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetOvtrUserInfo *ptInfo);
/* Either setter's answer. */
int ParseXmlOvtrSetResult(char *pszAnswer, TNetOvtrSetResult *ptResult);

#endif
