/*
 * What completes the car snapshot searches: combining up to four car
 * snapshots (named by their file ids) with the data of a traffic violation,
 * the recorder's small-video settings, and the recorder's export of
 * recognised plate numbers into a file. The export is the recorder's one
 * plate export, named by no task id: create it, poll its state, fetch the
 * file by the name the create returned, destroy it.
 *
 * Records are packed to 1 byte.
 */
#ifndef NETSDK_NETSDKCAREXPORT_H
#define NETSDK_NETSDKCAREXPORT_H

#include <stdint.h>

#include "netsdkexport.h"
#include "netsdktypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_MAX_COMBINATION_PIC_NUM 4  /* snapshots one combination takes */
#define NET_MAX_PLATE_EXPORT_CHN_NUM 128
#define NET_PLATE_EXPORT_FILE_NAME_LEN 64 /* the caller's buffer for the export file's name */

typedef enum ENetPlateExportState {
    PLATEEXPORT_IDLE = 0,
    PLATEEXPORT_CREAT_FILE = 1,
    PLATEEXPORT_CREAT_FILE_DONE = 2,
    PLATEEXPORT_EXPORTING = 3,
    PLATEEXPORT_DONE = 4,
    PLATEEXPORT_ERR = 5
} ENetPlateExportState;

#pragma pack(push, 1)

/* The texts are sent as their bytes, whatever the encoding setting. */
typedef struct TNetCarSnapCombination {
    int32_t nChnId;
    char szCarNumber[33];
    char szSceneAddress[257];
    int32_t nLaneNum;
    char szDirection[33];
    int32_t nIllegalCode;
    int32_t nPicNum; /* valid entries of aqwFileId */
    uint64_t aqwFileId[NET_MAX_COMBINATION_PIC_NUM];
} TNetCarSnapCombination;

/* In the recorder's units. */
typedef struct TNetSmallVideoParam {
    int32_t nStartPreTime;
    int32_t nDuration;
} TNetSmallVideoParam;

typedef struct TNetCarPlateExportCfg {
    uint32_t bAllChn; /* every channel; anChnId is not read */
    int32_t nChnNum;  /* valid entries of anChnId */
    int32_t anChnId[NET_MAX_PLATE_EXPORT_CHN_NUM];
    char szStartTime[32];
    char szEndTime[32];
} TNetCarPlateExportCfg;

#pragma pack(pop)

/* Hands the recorder the first nPicNum (at most 4) snapshots to combine. */
NET_API int NET_CarSnapCombination(uint32_t dwHandle, TNetCarSnapCombination tCombination);
/* Fills the fields the answer names and leaves the others. A null record: ERR_NET_INVALID_PARAM. */
NET_API int NET_GetSmallVideoParam(uint32_t dwHandle, TNetSmallVideoParam *ptParam);
/* Starts the plate export; pszFileName (NET_PLATE_EXPORT_FILE_NAME_LEN bytes) gets the file's name, at most
 * 63 characters, terminated (left as it was when the answer names none). A null buffer: ERR_NET_INVALID_PARAM. */
NET_API int NET_CreateCarPlateExportTask(uint32_t dwHandle, TNetCarPlateExportCfg tCfg, char *pszFileName);
/* The export's state into *peState; a state without its word leaves the value and still returns 0. */
NET_API int NET_GetCarPlateExportState(uint32_t dwHandle, ENetPlateExportState *peState);
NET_API int NET_DestroyCarPlateExportTask(uint32_t dwHandle);
/* Downloads the plate file by the name the create returned; the callback protocol and the refused names
 * are those of NET_CtrlLibExportGetFile (netsdkctrlport.h). */
NET_API int NET_GetCarPlateExportFile(uint32_t dwHandle, const char *pszFileName, PFNetCallBack pfCallBack,
                                      uintptr_t dwUser);
/* The same on a worker thread, as NET_CtrlLibExportGetFileAsync. */
NET_API int NET_GetCarPlateExportFileAsync(uint32_t dwHandle, const char *pszFileName, PFNetCallBack pfCallBack,
                                           uintptr_t dwUser);

#ifdef __cplusplus
}
#endif

#if defined(__cplusplus)
#define NETSDK_CAREXPORT_ASSERT_SIZE(t, n) static_assert(sizeof(t) == (n), #t " layout")
#else
#define NETSDK_CAREXPORT_ASSERT_SIZE(t, n) _Static_assert(sizeof(t) == (n), #t " layout")
#endif
NETSDK_CAREXPORT_ASSERT_SIZE(TNetCarSnapCombination, 371);
NETSDK_CAREXPORT_ASSERT_SIZE(TNetSmallVideoParam, 8);
NETSDK_CAREXPORT_ASSERT_SIZE(TNetCarPlateExportCfg, 584);
NETSDK_CAREXPORT_ASSERT_SIZE(ENetPlateExportState, 4);
#undef NETSDK_CAREXPORT_ASSERT_SIZE

#endif
