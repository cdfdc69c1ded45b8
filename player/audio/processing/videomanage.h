/* The algorithm cores' memory arena: one fixed block per instance, handed out
 * by advancing a fill position. Freeing gives nothing back; destroying the
 * arena releases it all at once, so an instance's processing path makes no
 * heap call. With bit 0 of "VXC_VideoManage_MODE" set when an arena is
 * created, its blocks carry 1024 guard bytes on each side, up to 128 of them
 * are tracked with the file and line that took them, and invalid frees,
 * damaged guards and leaks are reported on standard output. No lock: an
 * arena belongs to one instance, used by one thread at a time. */
#ifndef RENDIX_AUDIO_PROCESSING_VIDEOMANAGE_H
#define RENDIX_AUDIO_PROCESSING_VIDEOMANAGE_H

#include <stdint.h>

#define VIDEOMANAGE_TABLE_SIZE 128
#define VIDEOMANAGE_GUARD_SIZE 1024
/* Room for the guards of every tracked block, added to a debug arena. */
#define VIDEOMANAGE_DEBUG_EXTRA 0x40000
#define VIDEOMANAGE_MODE_DEBUG 0x1u

typedef struct TVideoManageEntry {
    uint8_t *pbyBlock;  /* null: entry free */
    int32_t nSize;
    const char *szFile; /* the caller's text, kept as given */
    int32_t nLine;
    uint8_t byGuard;
} TVideoManageEntry;

typedef struct TVideoManage {
    uint8_t *pbyBase;             /* 16-byte aligned */
    int32_t nSize;
    int32_t nUsed;                /* fill position from the base */
    uint32_t dwMode;
    TVideoManageEntry *ptTable;   /* debug mode only */
} TVideoManage;

/* Only the arena size is read; callers zero the rest. */
typedef struct TVideoManageParam {
    int32_t anReserved[5];
    int32_t nSize;
} TVideoManageParam;
static_assert(sizeof(TVideoManageParam) == 24, "six 32-bit fields");

/* 0 and the arena in *pptManage, or -1 for a null argument or when memory is
 * short (nothing is kept then). */
int VideoManageCreate(TVideoManage **pptManage, const TVideoManageParam *ptParam);
/* A block of nSize bytes aligned to nAlign (a power of two), or null when
 * nSize is not positive, the alignment is not a power of two or the arena
 * lacks nSize + nAlign free bytes (plus the guards in debug mode). Every
 * block consumes nSize + nAlign bytes. szFile is kept, not copied. */
void *VideoManageAlloc(TVideoManage *ptManage, int32_t nSize, int32_t nAlign, uint8_t byGuard, const char *szFile,
                       int32_t nLine);
/* 0; -1 for a null argument, or in debug mode for a block the arena does not
 * track (reported). byUnused is not read. */
int VideoManageFree(TVideoManage *ptManage, void *pBlock, uint8_t byUnused, const char *szFile, int32_t nLine);
/* Releases the arena and everything in it; in debug mode first lists the
 * blocks still tracked. 0, or -1 for a null arena. */
int VideoManageDestroy(TVideoManage *ptManage);

#endif
