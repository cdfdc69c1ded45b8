/*
 * Builders and parsers of the compare-rule calls. Builders write the whole
 * message into a buffer of nBufLen bytes and return 1, or 0 when it cannot be
 * written; parsers read the answer in place and return 1, or 0 when it is not
 * usable.
 */
#ifndef NETSDK_API_ANALYSIS_CMPRULEXML_H
#define NETSDK_API_ANALYSIS_CMPRULEXML_H

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "netsdkcmprule.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetCompareRuleList; /* the envelope alone */
extern const TApiOp kOpGetDefCompareRule;  /* the envelope alone */
extern const TApiOp kOpAddCompareRule;
extern const TApiOp kOpEditCompareRule;
extern const TApiOp kOpDelCompareRule;

extern const CApiWords kCompareModeWords;
extern const CApiWords kCarCuleWords;

/* The rule's channel text (at most nChnNum, held to the array, numbers joined by ","); false when it would
 * pass NET_MAX_COMPARE_RULE_CHN_TEXT characters. */
bool CompareRuleChnText(const TNetCompareRule &tRule, char (&achText)[NET_MAX_COMPARE_RULE_CHN_TEXT + 1]);
/* bAdd: the add request (no Index), else the edit request (Index first). 0 for a channel text too long. */
int BuildXmlCompareRule(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCompareRule *ptRule, bool bAdd);
int BuildXmlDelCompareRule(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nIndex);
int ParseXmlGetCompareRuleList(char *pszAnswer, TNetCompareRuleList *ptList);
int ParseXmlGetDefCompareRule(char *pszAnswer, TNetCompareRule *ptRule);
/* Index into *pnIndex (left as it was without one). */
int ParseXmlAddCompareRule(char *pszAnswer, s32 *pnIndex);

#endif
