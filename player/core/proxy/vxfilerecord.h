/* A port's local recording: one MP4 or ASF file writer, the port's streams
 * added as their first usable frames arrive, each frame written with its time
 * from its stream's first frame, numbered follow-on files when the streams
 * change or a size limit is reached, and files that got nothing removed.
 * Every operation takes the record's own lock: frames come from the input
 * thread, start and stop from the API thread. */
#ifndef RENDIX_CORE_PROXY_VXFILERECORD_H
#define RENDIX_CORE_PROXY_VXFILERECORD_H

#include <stdint.h>

#include <mutex>

#include "mediastowdll.h"
#include "rdxrawdata.h"

class IVxmFileWriter;

#define VXREC_SLOTS 8
#define VXREC_SLOT_AUDIO1 0
#define VXREC_SLOT_VIDEO 1
#define VXREC_SLOT_AUDIO2 2
#define VXREC_PATH_MAX 256

/* Codes besides 0 and the writer's. */
#define VXREC_ERR_ARG 1
#define VXREC_ERR_STATE 2
#define VXREC_ERR_WRITER 8
#define VXREC_ERR_NOT_KEY 1024
#define VXREC_ERR_EMPTY 1034

struct TVxRecSlot {
    int bAdded;
    uint8_t byMediaType;
    uint32_t dwBitrate;
    int bVideo;
    uint16_t wWidth;      /* video */
    uint16_t wHeight;     /* video */
    uint16_t wChannels;   /* audio */
    uint32_t dwSampleRate; /* audio */
    uint32_t dwSsrc;
    uint64_t qwFirstRawTs;
};

/* The file's stream property of a slot (stream number nStream); the extra
 * data lands in pbyExtra (12 bytes at least), to which the property points.
 * False for a media type without a property. */
bool VxRecStreamProperty(const TVxRecSlot *ptSlot, int nStream, TStreamProperty *ptProp, uint8_t *pbyExtra);

class TFileRecord {
public:
    TFileRecord();
    ~TFileRecord();
    TFileRecord(const TFileRecord &) = delete;
    TFileRecord &operator=(const TFileRecord &) = delete;

    /* nLimitKB: -1 (or 0) unlimited. 0, 2 recording already, or the file's code. */
    int Init(const char *szPath, int nLimitKB);
    /* 0, or 2 when not recording. */
    int Uninit();
    /* bAudioWaitsVideo: audio is added only after the video stream. */
    int WriteFrame(const tagRawData *ptFrame, int bAudioWaitsVideo);
    bool IsRecording();

private:
    int OpenFileLocked(const char *szPath, int64_t llLimit);
    void CloseFileLocked();
    bool FollowOnNameLocked(char *szOut, size_t nSize);
    int AddSlotLocked(int nSlot, const tagRawData *ptFrame);

    std::mutex m_tLock;
    bool m_bRecording;
    IVxmFileWriter *m_pWriter;
    int m_nCounter;
    TVxRecSlot m_atSlot[VXREC_SLOTS];
    int64_t m_llLimit;
    int64_t m_llWritten;
    char m_szPath[VXREC_PATH_MAX];
    char m_szBase[VXREC_PATH_MAX];
};

#endif
