/* The program stream reader behind the library's reader handle. */
#ifndef RENDIX_CORE_VAVA_VAVAPS_H
#define RENDIX_CORE_VAVA_VAVAPS_H

#include <stddef.h>
#include <stdint.h>

#include "vavapes.h"
#include "vavaread.h"

#define VAVA_PS_BUFFER 0x200000u
#define VAVA_PS_MAP_ENTRIES 4

struct TPsMapEntry {
    uint8_t byStreamType;
    uint8_t byStreamId;
    uint16_t wInfoLength;
};

/* The streams a map can name: video 0xE0, first audio 0xC0, second audio 0xC1. */
enum EPsStream { PS_STREAM_VIDEO, PS_STREAM_AUDIO1, PS_STREAM_AUDIO2, PS_STREAM_COUNT };

struct TPsRead {
    bool bNeedMore;
    bool bOpenPes;  // the last PES gave no length: its payload runs to the next packet
    TPsMapEntry atMap[VAVA_PS_MAP_ENTRIES];
    uint32_t dwMapEntries;
    bool abMapped[PS_STREAM_COUNT];
    uint8_t abyStreamType[PS_STREAM_COUNT];
    uint8_t *pbyFrame;
    uint32_t dwFrameLen;
    uint8_t *pbyCarry;
    uint32_t dwCarryLen;
    uint32_t dwMaxFrameSize;
    uint32_t dwLastTimeStamp;
    uint8_t byLastStreamType;
    uint8_t byLastStreamId;
    uint32_t adwFrameCount[PS_STREAM_COUNT];
    uint32_t dwLastFrameId;
    int32_t nLastWidth;
    int32_t nLastHeight;
    bool bHeaderCheck;
    TVavaPesInfo tPesInfo;
    TVavaFrame tFrame;
    PFVavaFrameCB pfCallback;
    void *pContext;
};

TPsRead *PsReadOpen(PFVavaFrameCB pfCallback, void *pContext);
int PsReadInput(TPsRead *ptRead, const uint8_t *pbyData, uint32_t dwLen);
int PsReadReset(TPsRead *ptRead);
void PsReadClose(TPsRead *ptRead);
/* Media type of a map's stream type, or -1 for a type the engine does not take. */
int PsMediaType(uint8_t byStreamType);

#endif
