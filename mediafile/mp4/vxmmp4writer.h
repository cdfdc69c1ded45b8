/*
 * The MP4 recording writer behind IVxmFileWriter: one movie at a time,
 * every call serialised by the writer's semaphore, periodic side copies of
 * the movie box, and the repair of recordings interrupted before their
 * movie box was written.
 */
#ifndef MEDIAFILE_VXMMP4WRITER_H
#define MEDIAFILE_VXMMP4WRITER_H

#include <atomic>

#include "writer/vxmbasewriter.h"

class CWriterMovie;

/* 1904-01-01 to 1970-01-01 in seconds. */
#define MP4_EPOCH_OFFSET 2082844800ull

class CVxmMp4FileWriter : public CVxmBaseFileWriter {
public:
    /* bEngineCopy: the player engine's copy, which keeps the creation time
     * it is given and does not log it. */
    explicit CVxmMp4FileWriter(bool bEngineCopy = false);
    ~CVxmMp4FileWriter() override;

    u16 Open(const char *szPath, void *pOptions, u32 dwCreateTime) override;
    u16 AddStream(TStreamProperty *ptProperty) override;
    u16 SetMp4MdatSize(u32 dwSize) override;
    u16 SetMp4BufferSize(u32 dwSize) override;
    u16 BeginWriting() override;
    u16 WriteSample(u8 byStreamNumber, const u8 *pbyData, u32 dwSize, u32 bKeyFrame, u32 dwTimeStamp, u32 dwDuration,
                    u64 *pqwFilePos) override;
    u16 EndWriting() override;
    u16 Close() override;
    u16 AddDropFrameTime(u32 dwValue) override;
    u16 SetMoovFreq(u32 dwValue) override;
    u16 UpdateIndex() override;
    u16 FixFile(const char *szFileName, const char *szMoovName) override;

    /* For tests: the movie's creation time (seconds since 1904), 0 without one. */
    u64 CreationTime();

private:
    CWriterMovie *m_pMovie;
    std::atomic<u32> m_dwSampleCount;
    std::atomic<u32> m_dwSetMoovFreq;
    bool m_bEngineCopy;
};

/* The repair itself: appends the larger complete side copy of szMoovName
 * and szFileName's ".bak" to the interrupted recording szFileName. */
u16 Mp4FixFile(const char *szFileName, const char *szMoovName);

/* The library's version command. */
ULX_API void mp4libversion(void);

#endif
