/*
 * Comparison libraries of the recorder's analysis service: the libraries
 * themselves (list, create, delete, and changes worked off by a device-side
 * edit task), their members (face and car: search page by page, add, edit,
 * delete) and the fetch of a stored picture into the caller's buffer.
 */
#ifndef NETSDK_NETSDKCTRLLIB_H
#define NETSDK_NETSDKCTRLLIB_H

#include <stdint.h>

#include "netsdkanalysis.h"
#include "netsdkexport.h"
#include "netsdkrecord.h" /* TNetPicData */

#ifdef __cplusplus
extern "C" {
#endif

#define NET_MAX_CTRLLIB_NUM 32        /* libraries in one list */
#define NET_MAX_CTRLLIB_MEMBER_NUM 36 /* members in one search answer, keys in one delete */
#define NET_MAX_MEMBER_PIC_LEN 2097152 /* raw bytes of a member picture */
#define NET_MIN_PICDATA_BUF_LEN 5242880 /* the smallest buffer NET_GetPicData takes */

/* Search filter on the recorder's feature extraction of member pictures. */
typedef enum ENetEgiType {
    EGITYPE_SUC = 1,
    EGITYPE_FAIL = 2,
    EGITYPE_UNLIMITED = 4
} ENetEgiType;

/* How the recorder treats a new member. */
typedef enum ENetMemberAddType {
    ADDTYPE_NORMAL = 0,
    ADDTYPE_FORCE = 1,
    ADDTYPE_DED_UPDATE = 2,
    ADDTYPE_DED_NO_ADD = 3
} ENetMemberAddType;

#pragma pack(push, 1)

/* One library. In a library, label slot k defines label k: bEnable and szLabelName (the content is the
 * members'). dwNumber, szCreater, szCreaterUtcTime and dwEgiErrNum come from the recorder only. */
typedef struct TNetCtrlLibInfo {
    char szLibName[97];
    ENetCtrlLibType eLibType;
    uint32_t dwNumber;
    char szCompareAlg[33];
    int32_t nLabelNum; /* slots of atLabel in use; requests send at most 3 */
    TNetLabelInfo atLabel[NET_MAX_LABEL_NUM];
    char szCreater[97];
    char szCreaterUtcTime[32];
    uint32_t dwEgiErrNum;
} TNetCtrlLibInfo;

typedef struct TNetCtrlLibList {
    int32_t nNum;
    TNetCtrlLibInfo atCtrlLib[NET_MAX_CTRLLIB_NUM];
} TNetCtrlLibList;

typedef struct TNetEditCtrlLibState {
    ENetEditCtrlLibState eState;
    int32_t nCurEditIndex;
    int32_t nTotalEditNum;
} TNetEditCtrlLibState;

/* One face-library member. In a member, label slot k carries its text for the library's label k
 * (bEnable: the slot is set). szOperator, szAddTime, szPicPath and bEgiErr come from the recorder only;
 * pszPicData/nPicDataLen are the picture to upload (null: none). */
typedef struct TNetPersonInfo {
    uint32_t dwPrimaryKey;
    char szName[97];
    ENetSexType eSexType;
    ENetIdType eIdType;
    char szIdNumber[33];
    TNetBirthDate tBirthDate;
    char szAddress[97];
    char szPhoneCode[33];
    int32_t nLabelNum; /* slots of atLabel to consider; requests send at most 3 */
    TNetLabelInfo atLabel[NET_MAX_LABEL_NUM];
    char szOperator[97];
    char szAddTime[32];
    char szPicPath[128]; /* NET_GetPicData fetches the picture by it */
    char *pszPicData;
    int32_t nPicDataLen; /* at most NET_MAX_MEMBER_PIC_LEN */
    uint32_t bEgiErr;
    ENetMemberAddType eAddType; /* adds only */
} TNetPersonInfo;

/* One car-library member. */
typedef struct TNetCarInfo {
    uint32_t dwPrimaryKey;
    char szCarNo[97];
    ENetVehicleType eVehicleType;
    ENetPlateColor ePlateColor;
    ENetVehicleColor eVehicleColor;
    char szCarBrand[49];
    char szCarContact[97];
    char szCarPhone[33];
    char szCarNote[193];
    int32_t nLabelNum;
    TNetLabelInfo atLabel[NET_MAX_LABEL_NUM];
    char szOperator[97];
    char szAddTime[32];
    uint32_t dwReserved;
    ENetMemberAddType eAddType; /* adds only */
} TNetCarInfo;

/* A person search: empty texts, words without a table entry and unset dates set no condition; the birth
 * range is sent only when both of its ends have a number above 0. */
typedef struct TNetPersonSearchCond {
    char szLibName[97];
    uint32_t dwBeginIndex;
    uint32_t dwNeedNum;
    char szName[97];
    ENetSexType eSexType;
    ENetIdType eIdType;
    char szIdNumber[33];
    char szAddress[97];
    char szPhoneCode[33];
    TNetBirthDate tBirthDate;
    TNetBirthDate tEndBirthDate;
    char szAddTime[32];
    char szAddEndTime[32];
    ENetEgiType eEgiType;
    uint32_t bGetTotalNum;
} TNetPersonSearchCond;

/* A car search; szCarBrand is carried but never sent. */
typedef struct TNetCarSearchCond {
    char szLibName[97];
    uint32_t dwBeginIndex;
    uint32_t dwNeedNum;
    uint32_t bGetTotalNum;
    char szCarNo[97];
    ENetVehicleType eVehicleType;
    ENetPlateColor ePlateColor;
    ENetVehicleColor eVehicleColor;
    char szCarBrand[49];
    char szCarContact[97];
    char szCarPhone[33];
    char szCarNote[193];
    char szAddTime[32];
    char szAddEndTime[32];
} TNetCarSearchCond;

/* A search page: the record is not cleared first; members beyond dwReturnNum are left as they were. */
typedef struct TNetPersonSearchResult {
    uint32_t bFinish;
    uint32_t dwTotalNum;
    uint32_t dwReturnNum;
    TNetPersonInfo atPerson[NET_MAX_CTRLLIB_MEMBER_NUM];
} TNetPersonSearchResult;

typedef struct TNetCarSearchResult {
    uint32_t bFinish;
    uint32_t dwTotalNum;
    uint32_t dwReturnNum;
    TNetCarInfo atCar[NET_MAX_CTRLLIB_MEMBER_NUM];
} TNetCarSearchResult;

/* Members of one library (face or car) named by key; at most 36 keys are sent. */
typedef struct TNetDelMemberList {
    char szLibName[97];
    int32_t nNum;
    uint32_t adwPrimaryKey[NET_MAX_CTRLLIB_MEMBER_NUM];
} TNetDelMemberList;

#pragma pack(pop)

/* Libraries and edit tasks. */
NET_API int NET_GetCtrlLibList(uint32_t dwHandle, TNetCtrlLibList *ptList);
NET_API int NET_CreateCtrlLib(uint32_t dwHandle, TNetCtrlLibInfo tInfo);
NET_API int NET_DelCtrlLib(uint32_t dwHandle, const char *pszLibName);
/* Changes library pszSrcLibName to tInfo's definition on the recorder; *pnTaskId names the task (left as
 * it was when the answer names none). */
NET_API int NET_CreateEditCtrlLibTask(uint32_t dwHandle, const char *pszSrcLibName, TNetCtrlLibInfo tInfo,
                                      int32_t *pnTaskId);
NET_API int NET_GetEditCtrlLibState(uint32_t dwHandle, int32_t nTaskId, TNetEditCtrlLibState *ptState);
NET_API int NET_DestroyEditCtrlLibTask(uint32_t dwHandle, int32_t nTaskId);

/* Members. */
NET_API int NET_SearchPersonLib(uint32_t dwHandle, TNetPersonSearchCond tCond, TNetPersonSearchResult *ptResult);
NET_API int NET_SearchCarLib(uint32_t dwHandle, TNetCarSearchCond tCond, TNetCarSearchResult *ptResult);
NET_API int NET_AddPerson(uint32_t dwHandle, const char *pszLibName, TNetPersonInfo tInfo);
NET_API int NET_EditPerson(uint32_t dwHandle, const char *pszLibName, TNetPersonInfo tInfo);
NET_API int NET_AddCar(uint32_t dwHandle, const char *pszLibName, TNetCarInfo tInfo);
NET_API int NET_EditCar(uint32_t dwHandle, const char *pszLibName, TNetCarInfo tInfo);
NET_API int NET_DelPerson(uint32_t dwHandle, TNetDelMemberList tList);
NET_API int NET_DelAllPerson(uint32_t dwHandle, const char *pszCtrlLibName);

/* A picture the recorder stores (a member's szPicPath, a snapshot's path), received whole into
 * ptPicData->pszPicData: nPicDataLen is the buffer's capacity in (at least NET_MIN_PICDATA_BUF_LEN) and
 * the picture's length out, with a NUL after the picture; it keeps its value on any failure. */
NET_API int NET_GetPicData(uint32_t dwHandle, const char *pszPicPath, TNetPicData *ptPicData);

#ifdef __cplusplus
}
#endif

#if defined(__cplusplus)
#define NETSDK_CTRLLIB_ASSERT_SIZE(t, n) static_assert(sizeof(t) == (n), #t " layout")
#else
#define NETSDK_CTRLLIB_ASSERT_SIZE(t, n) _Static_assert(sizeof(t) == (n), #t " layout")
#endif
NETSDK_CTRLLIB_ASSERT_SIZE(TNetCtrlLibInfo, 869);
NETSDK_CTRLLIB_ASSERT_SIZE(TNetCarInfo, 1220);
NETSDK_CTRLLIB_ASSERT_SIZE(TNetPersonSearchCond, 469);
NETSDK_CTRLLIB_ASSERT_SIZE(TNetCarSearchCond, 654);
NETSDK_CTRLLIB_ASSERT_SIZE(TNetDelMemberList, 245);
#undef NETSDK_CTRLLIB_ASSERT_SIZE

#endif
