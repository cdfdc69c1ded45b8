/* Stored pictures on a camera: the search, and the download in Base64 chunks assembled in a pool block. */
#ifndef NETSDK_CAMERA_IPCPICTURE_H
#define NETSDK_CAMERA_IPCPICTURE_H

#include "core/session/netsdkdata.h"
#include "netsdkrecord.h"
#include "ulx/ulxtypes.h"


/* nNum counts the entries filled (at most 300); nTotalNum is the camera's sum. */
s32 IPC_QuerySnapPic(const TNetHandleInfo &tHandle, const TNetQuerySnapPicCond &tCond, TNetSnapPicList *ptList);
/*
 * Downloads the picture that szUri (its id as decimal text) and szTime name.
 * nPicDataLen is the capacity of pszPicData on entry: the picture and a
 * terminating zero byte are copied only when they fit, and nPicDataLen becomes
 * the picture's length; else it becomes 0 and the result is
 * ERR_NET_RECV_OUT_MEM. A picture above 5,242,880 bytes, a chunk that cannot be
 * read or that brings nothing, and a failed chunk request give ERR_NET_PARSE_FAILED.
 */
s32 IPC_GetSnapPic(const TNetHandleInfo &tHandle, const TNetGetSnapPic &tPic, TNetPicData *ptData);

#endif
