/*
 * Compare rules of the recorder's analysis service: which library the
 * channels' detections are compared against, as a black or white list, with
 * what threshold. A rule is named by the recorder's number (nIndex).
 */
#ifndef NETSDK_NETSDKCMPRULE_H
#define NETSDK_NETSDKCMPRULE_H

#include <stdint.h>

#include "netsdkanalysis.h"
#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_MAX_COMPARE_RULE_NUM 30    /* rules in one list */
#define NET_MAX_COMPARE_RULE_CHN_NUM 64 /* channels of one rule */
#define NET_MAX_COMPARE_RULE_CHN_TEXT 127 /* characters of a rule's channel text */

/* How much of a plate must agree for a car rule. */
typedef enum ENetCarCule {
    CARCULE_UNKNOWN = 0,
    CARCULE_ALL = 1,
    CARCULE_SIX = 2,
    CARCULE_FIVE = 4,
    CARCULE_FOUR = 8,
    CARCULE_THREE = 16,
    CARCULE_TWO = 32,
    CARCULE_ONE = 64
} ENetCarCule;

#pragma pack(push, 1)

typedef struct TNetCompareRule {
    int32_t nIndex; /* the recorder's number; create writes it back */
    char szRuleName[97];
    char szLibName[97];
    ENetCtrlLibType eTarget;
    ENetCompareMode eMode;
    int32_t nChnNum; /* valid entries of anChnId */
    int32_t anChnId[NET_MAX_COMPARE_RULE_CHN_NUM];
    int32_t nSimilarity;
    int32_t nAlarmDedupInterval;
    ENetCarCule eCarCule;
} TNetCompareRule;

typedef struct TNetCompareRuleList {
    int32_t nNum;
    TNetCompareRule atRule[NET_MAX_COMPARE_RULE_NUM];
} TNetCompareRuleList;

#pragma pack(pop)

/* Clears the list first. */
NET_API int NET_GetCompareRuleList(uint32_t dwHandle, TNetCompareRuleList *ptList);
/* The recorder's template for a new rule; clears the record first. */
NET_API int NET_GetDefaultCompareRule(uint32_t dwHandle, TNetCompareRule *ptRule);
/* Sends no nIndex; the recorder's number lands in ptRule->nIndex. A channel text longer than
 * NET_MAX_COMPARE_RULE_CHN_TEXT characters: ERR_NET_INVALID_PARAM, nothing sent. */
NET_API int NET_CreateCompareRule(uint32_t dwHandle, TNetCompareRule *ptRule);
NET_API int NET_EditCompareRule(uint32_t dwHandle, TNetCompareRule *ptRule);
NET_API int NET_DelCompareRule(uint32_t dwHandle, int32_t nIndex);

#ifdef __cplusplus
}
#endif

#if defined(__cplusplus)
static_assert(sizeof(TNetCompareRule) == 478, "TNetCompareRule layout");
#else
_Static_assert(sizeof(TNetCompareRule) == 478, "TNetCompareRule layout");
#endif

#endif
