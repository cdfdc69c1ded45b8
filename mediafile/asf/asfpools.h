/*
 * The two block pools that every open ASF file shares: entries of the read
 * side's table of payloads and entries of the write side's list of payloads
 * of the packet being filled. Blocks come from the platform pool and are
 * returned only by the ASF clean-up.
 */
#ifndef MEDIAFILE_ASFPOOLS_H
#define MEDIAFILE_ASFPOOLS_H

#include "ulx/ulxtypes.h"

/* One payload fragment read from a data packet. */
struct TAsfTocEntry {
    u32 dwPayloadNumber;
    u32 dwPacketNumber;
    u8 byStreamNumber;
    u32 dwMediaObjectNumber;
    u32 dwOffsetIntoMediaObject;
    u32 dwKeyFrame;
    u32 dwPresentationTime;
    u32 dwSendTime;
    u32 dwObjectTotalSize;
    u32 dwObjectDataLength;
    TAsfTocEntry *pNext;
    u64 qwObjectDataPosition;
};

/* One payload of the packet being written. */
struct TAsfMultiPayload {
    u16 wPayloadIndex;
    u32 dwMediaObjectNumber;
    u32 dwOffsetIntoMediaObject;
    u8 byReplicatedDataLength;
    u8 *pbyReplicatedData;
    u16 wPayloadLength;
    u8 *pbyData;
    u8 byStreamNumber;
    TAsfMultiPayload *pNext;
};

#define ASF_TOC_ENTRIES_PER_BLOCK 100
#define ASF_PAYLOAD_ENTRIES_PER_BLOCK 20
#define ASF_POOL_MAX_BLOCKS 1024

/* A zeroed entry, or null (pool exhausted or no memory; logged). */
TAsfTocEntry *NewAsfTocEntry();
void FreeAsfTocEntry(TAsfTocEntry *pt);
TAsfMultiPayload *NewMultiPayloadList();
void FreeMultiPayloadList(TAsfMultiPayload *pt);

/* Returns every block of a pool to the platform pool (ASF clean-up only:
 * no entry may be in use). */
void AsfFreeTocPool();
void AsfFreePayloadPool();
/* Blocks taken so far (for tests and the debug commands). */
u32 AsfTocPoolBlocks();
u32 AsfPayloadPoolBlocks();
/* For tests: a lower limit of blocks (0 restores 1024). */
void AsfSetPoolBlockLimit(u32 dwBlocks);

#endif
