/*
 * A recording read as a caller of the media file library's exported API
 * reads it: opened by path (a file in memory holding the input), the file's
 * and each stream's properties into buffers of the sizes the library gave,
 * every frame in pull mode, then seeks to the middle, past the end and back
 * to the start, and the close. Every byte of every frame handed out is read.
 */
#ifndef FUZZ_FUZZRECORDING_H
#define FUZZ_FUZZRECORDING_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "fuzzfile.h"
#include "mediafile/vxmfileif.h"
#include "mediastowdll.h"
#include "ulx/ulxcore.h"

namespace fuzzrec {

// Enough for every frame of a seed; a longer walk only repeats the same paths.
const int kMaxFrames = 100;
const uint32_t kBitmapHeader = 40;

inline bool StartLibrary()
{
    // The console on a free loopback port, not the library's own.
    if (!IsUlxInitd()) {
        UlxInit(FALSE, 0, nullptr, ULX_DEFAULT_MAX_NODES, ULX_DEFAULT_MAX_DISPATCH);
    }
    File_VxmFileStartUp();
    return true;
}

// The buffer a caller sizes from the length call: exactly that many bytes.
inline uint8_t *Room(std::vector<uint8_t> &v, uint32_t dwLen)
{
    v.assign(dwLen, 0);
    return dwLen ? v.data() : nullptr;
}

inline void ReadProperties(uint32_t dwHandle)
{
    TASFFileProperty tFile;
    memset(&tFile, 0, sizeof(tFile));
    File_GetASFFileProPerty(&tFile, dwHandle);
    uint32_t dwFlag = 0;
    File_CopyRight(&dwFlag, dwHandle);
    uint32_t dwMs = 0;
    File_GetLastKeyFrameTime(&dwMs, dwHandle);
    File_GetLastVideoFrameTime(&dwMs, dwHandle);

    uint16_t wCount = 0;
    if (File_GetStreamTotal(&wCount, dwHandle) != 0) {
        return;
    }
    for (uint32_t i = 0; i < wCount && i < 256; i++) {
        uint16_t wType = 0;
        uint32_t dwCorrection = 0;
        uint16_t wCodecData = 0;
        if (File_GetStreamPropertyRelativeFieldLenth(static_cast<uint8_t>(i), &wType, &dwCorrection, &wCodecData,
                                                     dwHandle) != 0) {
            continue;
        }
        std::vector<uint8_t> vCorrection;
        std::vector<uint8_t> vCodec;
        TStreamProperty t;
        memset(&t, 0, sizeof(t));
        t.wStreamType = wType;
        // A length no caller would allocate is not offered a buffer.
        if (dwCorrection <= (1u << 20)) {
            t.dwErrorCorrectionDataLength = dwCorrection;
            t.pbyErrorCorrectionData = Room(vCorrection, dwCorrection);
        }
        if (wType == VXM_STREAM_AUDIO) {
            t.tAudioMediaInfo.wCodecSpecificDataSize = wCodecData;
            t.tAudioMediaInfo.pbyCodecSpecificData = Room(vCodec, wCodecData);
        } else if (wType == VXM_STREAM_VIDEO) {
            t.tVideoMediaInfo.dwFormatDataSize = kBitmapHeader + wCodecData;
            t.tVideoMediaInfo.pbyCodecSpecificData = Room(vCodec, wCodecData);
        } else {
            t.tOtherMediaInfo.dwDataLength = wCodecData;
            t.tOtherMediaInfo.pbyData = Room(vCodec, wCodecData);
        }
        File_GetStreamPropertyByIndex(static_cast<uint8_t>(i), &t, dwHandle);
    }
}

// Frames from dwStartMs on; false when the reader would not start there.
inline bool ReadFrames(uint32_t dwHandle, uint32_t dwStartMs, bool bKeyFrame, int nMax, uint32_t *pdwSum)
{
    if (File_Start(dwStartMs, dwHandle, 0, bKeyFrame ? 1 : 0) != 0) {
        return false;
    }
    for (int i = 0; i < nMax; i++) {
        uint16_t wState = 0;
        TFrameData *ptFrame = nullptr;
        if (File_GetNextFrame(&wState, &ptFrame, dwHandle) != 0) {
            break;
        }
        if (ptFrame == nullptr || (ptFrame->dwFrameSize > 0 && ptFrame->pbyFrameData == nullptr)) {
            abort();
        }
        for (uint32_t j = 0; j < ptFrame->dwFrameSize; j++) {
            *pdwSum += ptFrame->pbyFrameData[j];
        }
        if (wState == VXM_PLAY_END) {
            break;
        }
    }
    return true;
}

// dwType: 0 ASF, 1 MP4 (File_Create_ReadByType). The private header is
// asked for when the input begins with its magic. One reader serves every
// input, opened and closed again as a player does from file to file (its
// buffers stay between files, which also keeps the run fast).
inline void ReadRecording(uint32_t dwType, const uint8_t *pby, size_t n)
{
    static const bool s_bStarted = StartLibrary();
    static CFuzzMemFile s_tFile;
    static uint32_t s_dwHandle = 0;
    (void)s_bStarted;
    if (s_dwHandle == 0 && File_Create_ReadByType(dwType, &s_dwHandle) != 0) {
        abort();
    }
    s_tFile.Fill(pby, n);

    const uint32_t dwHandle = s_dwHandle;
    TQmzFileHeader tQmz;
    memset(&tQmz, 0, sizeof(tQmz));
    const bool bQmz = n >= 4 && memcmp(pby, "QMZF", 4) == 0;
    if (File_Open_Read(s_tFile.Path(), nullptr, nullptr, bQmz ? &tQmz : nullptr, dwHandle) == 0) {
        ReadProperties(dwHandle);
        uint32_t dwSum = 0;
        if (ReadFrames(dwHandle, 0, false, kMaxFrames, &dwSum)) {
            TASFFileProperty tFile;
            memset(&tFile, 0, sizeof(tFile));
            File_GetASFFileProPerty(&tFile, dwHandle);
            const uint64_t qwMs = tFile.qwPlayDuration / 10000;
            const uint32_t dwEndMs = qwMs > 0xFFFF0000u ? 0xFFFF0000u : static_cast<uint32_t>(qwMs);
            ReadFrames(dwHandle, dwEndMs / 2, true, 64, &dwSum);
            ReadFrames(dwHandle, dwEndMs + 1000, true, 4, &dwSum);
            ReadFrames(dwHandle, 0, false, 4, &dwSum);
        }
        File_Stop(dwHandle);
    }
    File_Close_Read(dwHandle);
}

}  // namespace fuzzrec

#endif
