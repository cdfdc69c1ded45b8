/*
 * Builders and parsers of the car snapshot combination, the small-video
 * settings and the plate export. The combination's texts go unconverted;
 * no parser clears the caller's record. Builders return 1, or 0 when the
 * message cannot be written; parsers read the answer in place and return 1,
 * or 0 when it is not usable.
 */
#ifndef NETSDK_API_ANALYSIS_CAREXPORTXML_H
#define NETSDK_API_ANALYSIS_CAREXPORTXML_H

#include "api/frame/apireq.h"
#include "netsdkcarexport.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpCarSnapCombination;
extern const TApiOp kOpGetSmallVideo;          /* the envelope alone */
extern const TApiOp kOpCreateCarPlateExport;
extern const TApiOp kOpGetCarPlateExportState; /* the envelope alone */
extern const TApiOp kOpDestroyCarPlateExport;  /* the envelope alone */

/* num is the smaller of nPicNum and 4, as it is (a negative count too); entries only below both. */
int BuildXmlCarSnapCombination(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCarSnapCombination *pt);
int ParseXmlGetSmallVideo(char *pszAnswer, TNetSmallVideoParam *ptParam);
/* "all" for bAllChn, else the channel list text (at most 511 characters). */
int BuildXmlCreateCarPlateExport(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCarPlateExportCfg *pt);
/* FileName into pszFileName (NET_PLATE_EXPORT_FILE_NAME_LEN bytes): at most 63 characters, terminated. */
int ParseXmlCreateCarPlateExport(char *pszAnswer, char *pszFileName);
/* A State word that is none of the table's (exact) leaves *peState as it was. */
int ParseXmlGetCarPlateExportState(char *pszAnswer, ENetPlateExportState *peState);

#endif
