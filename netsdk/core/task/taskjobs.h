/*
 * The calls that jobs of kinds 1 to 4 run. They belong to the channel API
 * (encoder queries) and to the intelligent-analysis API (file exports), which
 * stand above the core: those areas define these functions, and the weak
 * stand-ins in taskjobs.cpp give way to them, so the task manager never
 * includes from them.
 */
#ifndef NETSDK_CORE_TASK_TASKJOBS_H
#define NETSDK_CORE_TASK_TASKJOBS_H

#include "netsdktypes.h"
#include "ulx/ulxtypes.h"

/* Kind 1: fills the video-encoder record (channel id first); an SDK result code. */
s32 TaskJobGetChnVideoEnc(u32 dwHandle, void *pRecord);
/* Kind 2: the same for the audio-encoder record. */
s32 TaskJobGetChnAudioEnc(u32 dwHandle, void *pRecord);
/* Kinds 3 and 4: download the exported file, reporting pieces and the end record to the callback. */
s32 TaskJobCtrlLibExportGetFile(u32 dwHandle, const char *pszFileName, PFAsyncResultNty pfCallBack,
                                uintptr_t dwUser);
s32 TaskJobCarPlateExportGetFile(u32 dwHandle, const char *pszFileName, PFAsyncResultNty pfCallBack,
                                 uintptr_t dwUser);
/* A download's one closing call: DOWNLOADSTATE_DONE for NET_OK, else DOWNLOADSTATE_FAIL with nRet. */
void TaskJobCloseDownload(PFAsyncResultNty pfCallBack, u32 dwHandle, s32 nRet, uintptr_t dwUser, u32 eType);

#endif
