/*
 * Operations, word tables, builders and parsers of the monitor outputs.
 * Builders write the whole message into a buffer of nBufLen bytes and return
 * 1, or 0 when it cannot be written; parsers read the answer in place and
 * return 1, or 0 when it is not usable.
 */
#ifndef NETSDK_API_OUTPUT_OUTPUTXML_H
#define NETSDK_API_OUTPUT_OUTPUTXML_H

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "netsdkoutput.h"
#include "ulx/ulxtypes.h"

/* One kind of display port: its word on the wire and its two operations. */
struct TEchoPort {
    u32 dwKind; /* its word ("VGA", "HDMI", "CVBS") goes into each entry of a setter */
    TApiOp tGet;         /* the head alone */
    TApiOp tSet;
};
extern const TEchoPort kEchoVga;
extern const TEchoPort kEchoHdmi;
extern const TEchoPort kEchoCvbs;

extern const TApiOp kOpGetEchoOutput; /* the head alone */
extern const TApiOp kOpSetEchoOutput;
extern const TApiOp kOpGetZeroChnEnc; /* the envelope alone */
extern const TApiOp kOpSetZeroChnEnc;

extern const CApiWords kEchoResWords;
extern const CApiWords kEchoRefreshWords;
extern const CApiWords kZeroFpsWords;
extern const CApiWords kZeroBitRateWords;
extern const CApiWords kZeroVidSrcWords;
extern const CApiWords kZeroEncWords;

/* The first wPortNum entries (the caller checked it against the array). */
int BuildXmlSetEchoPortParam(const TEchoPort &tPort, const char *pszAuthInfo, char *pszBuf, int nBufLen,
                             const TNetEchoPortParamList *ptList);
/* Clears the record first; at most NET_ECHO_MAX_PORT_NUM ports and NET_ECHO_MAX_FRAMERATE_CAP_NUM offers each. */
int ParseXmlGetEchoPortParam(char *pszAnswer, TNetEchoPortParamList *ptList);

int BuildXmlSetEchoOutput(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 bWriteToCfg, u32 eOutputType);
/* A pair naming no known output leaves *peOutputType as it was (and succeeds). */
int ParseXmlGetEchoOutput(char *pszAnswer, u32 *peOutputType);

int BuildXmlSetZeroChnEnc(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetZeroChnEncParam *ptParam);
/* Clears the record first; at most NET_ZEROCHN_MAX_RES_NUM offered resolutions. */
int ParseXmlGetZeroChnEnc(char *pszAnswer, TNetZeroChnEncParam *ptParam);

#endif
