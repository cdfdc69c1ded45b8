/*
 * Reader of recordings burned to an optical disc beside an encrypted file
 * list, "burnlist", in the disc's root. Each recording is a contiguous run of
 * 2048-byte sectors and is read raw from the drive through a 4 MB buffer;
 * only the list is encrypted.
 *
 * A disc path on Linux is "<mount point>/<path on the disc>".
 */
#ifndef MEDIAFILE_DISCREADER_H
#define MEDIAFILE_DISCREADER_H

#include "ulx/ulxtypes.h"

class IDiscVolume;

#define DISC_SECTOR_SIZE 2048u
#define DISC_BUFFER_SIZE 0x400000u
#define DISC_LIST_RECORD_SIZE 256u
#define DISC_LIST_KEY_LEN 16u

struct TDiscState {
    IDiscVolume *m_hFile = nullptr; /* the drive; null while nothing is open */
    u32 dwStartSector = 0;
    u64 qwFileSize = 0;
    u64 qwBufferPos = 0; /* file offset of the first byte in the buffer */
    u64 qwCursor = 0;    /* read position inside the buffer */
    u32 dwBufferFill = 0;
    u8 *pbyBuffer = nullptr;
    u32 bPositioned = 0;
    u32 dwVolumeReads = 0; /* raw reads issued since the open */
};

BOOL DiscOpen(TDiscState *ptState, const char *szPath);
BOOL DiscSeek(TDiscState *ptState, u64 qwOffset);
s64 DiscRead(TDiscState *ptState, u32 dwSize, void *pOut);
/* Closes the drive and frees the buffer; the state can be opened again. */
void DiscClose(TDiscState *ptState);

/* The 16-character key of the list; it must match the disc-burning side.
 * FALSE (and no change) for a text of another length. */
BOOL DiscSetListKey(const char *szKey);

#endif
