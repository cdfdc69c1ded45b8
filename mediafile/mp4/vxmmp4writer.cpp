/*
 * Records streams into an MP4 file by checking each request and passing it to one movie object
 * that does the writing. The expected order is open, add the streams, write samples, end writing,
 * close; the sizes can be set only while a movie exists. After a set number of samples the writer
 * also has the movie update its index. The movie object outlives a failed open and the end of
 * writing, and goes away on close or on the next open.
 */
#include "mp4/vxmmp4writer.h"

#include <new>

#include "common/mfdebug.h"
#include "common/mfsemhold.h"
#include "mediafile/mfcodes.h"
#include "mp4/mp4log.h"
#include "mp4/writermovie.h"
#include "reader/vxmbasereader.h"

// Periodic index updates start switched off, as a frequency of 0 means none.
CVxmMp4FileWriter::CVxmMp4FileWriter(bool bEngineCopy)
    : m_pMovie(nullptr), m_dwSampleCount(0), m_dwSetMoovFreq(0), m_bEngineCopy(bEngineCopy || kMfEngineCopyBuild)
{
}

CVxmMp4FileWriter::~CVxmMp4FileWriter()
{
    Close();
}

// The movie is kept even when its open fails, and the creation time is set in either case. The
// failure is returned at the end, and WriteSample checks IsOpen for this state.
u16 CVxmMp4FileWriter::Open(const char *szPath, void *pOptions, u32 dwCreateTime)
{
    Close();
    CSemHold tHold(m_hSem);
    // Only the first 32 bits of the options are read, so a non-null pOptions must point to at
    // least four readable bytes.
    bool bPrefix = pOptions && *(const u32 *)pOptions == 1;
    m_pMovie = new (std::nothrow) CWriterMovie();
    if (!m_pMovie) {
        return MF_ERR_NO_MEMORY;
    }
    s32 nRet = m_pMovie->Open(szPath, bPrefix);
    if (m_bEngineCopy) {
        m_pMovie->SetCreationTime(dwCreateTime);
    } else {
        /* In 64 bits: the sum does not wrap in 2040. */
        u64 qwTime = (u64)dwCreateTime + MP4_EPOCH_OFFSET;
        // Moves a 1970-based time to the 1904 base of MP4: 1700000000 becomes 3782844800. From
        // 2212122496 on, the sum no longer fits in 32 bits.
        m_pMovie->SetCreationTime(qwTime);
        MfPrint("Set Mp4File CreateTime %llu,%u\n", (unsigned long long)qwTime, dwCreateTime);
    }
    return (u16)nRet;
}

// A track is added only once the property, the movie and, for audio, the sample rate have been
// checked. The movie merely tells whether it worked, so any refusal there comes back as
// MF_ERR_BAD_ARG.
u16 CVxmMp4FileWriter::AddStream(TStreamProperty *ptProperty)
{
    CSemHold tHold(m_hSem);
    if (!ptProperty) {
        MfPrint("[mp4lib] AddStream(), ptStreamProperty is NULL!\n");
        return MF_ERR_BAD_ARG;
    }
    if (!m_pMovie) {
        MfPrint("[mp4lib] AddStream(), file not opened, m_pMovie is NULL!\n");
        return MF_ERR_WRITE;
    }
    if (g_bVxmFileDebug) {
        MfPrint("[mp4lib]addstream: StreamType : %d\n", ptProperty->wStreamType);
        DumpStreamProperty(ptProperty);
    }
    if (ptProperty->wStreamType == VXM_STREAM_AUDIO) {
        const TVxmAudioMediaInfo &t = ptProperty->tAudioMediaInfo;
        MfPrint("[CVxmMp4FileWriter::AddStream] type:%u streamno:%u codecID_FormatTag:%d, wNumberOfChannels:%d, "
                "dwSamplesPerSecond:%d avgrate:%u bitpersample:%u codecsz:%u\n",
                0u, (unsigned)ptProperty->byStreamNumber, t.wCodecID_FormatTag, t.wNumberOfChannels,
                (int)t.dwSamplesPerSecond, t.dwAverageNumberOfBytesPerSecond, (unsigned)t.wBitsPerSample,
                (unsigned)t.wCodecSpecificDataSize);
        // A zero rate is refused here, before any track is made from the property.
        if (t.dwSamplesPerSecond == 0) {
            MfPrint("[mp4lib] dwSamplesPerSecond is 0!\n");
            return MF_ERR_BAD_ARG;
        }
    }
    return m_pMovie->AddTrack(ptProperty) ? MF_OK : MF_ERR_BAD_ARG;
}

u16 CVxmMp4FileWriter::SetMp4MdatSize(u32 dwSize)
{
    CSemHold tHold(m_hSem);
    if (!m_pMovie) {
        MfPrint("[mp4lib] SetMp4MdatSize(), file not opened, m_pMovie is NULL!\n");
        return MF_ERR_WRITE;
    }
    // MP4_MDAT_MIN_FIXED is a floor: a smaller request, 0 included, is raised to it without an
    // error.
    m_pMovie->SetMdatSize(dwSize > MP4_MDAT_MIN_FIXED ? dwSize : MP4_MDAT_MIN_FIXED);
    if (g_bVxmFileDebug) {
        MfPrint("[mp4lib] [SetMdatSize] m_dwMdatSize = %u\n", m_pMovie->GetMdatSize());
    }
    return MF_OK;
}

u16 CVxmMp4FileWriter::SetMp4BufferSize(u32 dwSize)
{
    CSemHold tHold(m_hSem);
    if (!m_pMovie) {
        MfPrint("[mp4lib] SetMp4MdatSize(), file not opened, m_pMovie is NULL!\n");
        return MF_ERR_WRITE;
    }
    m_pMovie->SetBufferSize(dwSize);
    if (g_bVxmFileDebug) {
        MfPrint("[mp4lib]  m_dwBuffersize = %u\n", dwSize);
    }
    return MF_OK;
}

// Has nothing to prepare and succeeds without a movie; it just waits until a call in progress has
// released the semaphore.
u16 CVxmMp4FileWriter::BeginWriting()
{
    CSemHold tHold(m_hSem);
    return MF_OK;
}

// Writes one frame, then counts it towards the next index update. Empty frames are refused, and a
// frame that fails to write is not counted. dwDuration is ignored and *pqwFilePos is never set.
u16 CVxmMp4FileWriter::WriteSample(u8 byStreamNumber, const u8 *pbyData, u32 dwSize, u32 bKeyFrame, u32 dwTimeStamp,
                                   u32 dwDuration, u64 *pqwFilePos)
{
    (void)dwDuration;
    (void)pqwFilePos;
    CSemHold tHold(m_hSem);
    if (!pbyData) {
        return MF_ERR_BAD_ARG;
    }
    if (dwSize == 0) {
        MfPrint("[mp4lib]Data size is 0!\n");
        return MF_ERR_BAD_ARG;
    }
    if (!m_pMovie || !m_pMovie->IsOpen()) {
        Mp4TimedLog(1, "[mp4lib] WriteSample(), file not opened!\n");
        return MF_ERR_WRITE;
    }
    Mp4TimedLog(g_bVxmFileDebug, "[mp4lib] writesampel streamnum %d, databuf %p, buffersize %d, time %d iskeyframe %d\n",
                byStreamNumber, (const void *)pbyData, (int)dwSize, (int)dwTimeStamp, (int)bKeyFrame);
    // The sample only points at the caller's bytes, which must stay valid until WriteTrack
    // returns.
    TMp4Sample tSample = {bKeyFrame, (s32)dwTimeStamp, dwSize, pbyData, byStreamNumber};
    s32 nRet = m_pMovie->WriteTrack(byStreamNumber, tSample);
    if (nRet != 0) {
        MfPrint("[mp4lib] WriteSample() error.\n");
        return (u16)nRet;
    }
    // Read once into a local, because SetMoovFreq changes it without taking the semaphore and the
    // test and the comparison must see the same value.
    u32 dwFreq = m_dwSetMoovFreq;
    if (dwFreq == 0) {
        return MF_OK;
    }
    // With a frequency of 3, the counter reaches 3 on the third sample, is reset, and triggers
    // again on the sixth. An error from this update is returned as the result of the call,
    // although the sample itself has been written.
    if (++m_dwSampleCount >= dwFreq) {
        m_dwSampleCount = 0;
        return (u16)m_pMovie->UpdateIndex();
    }
    return MF_OK;
}

// Leaves the movie object in place; Close is still needed to free it.
u16 CVxmMp4FileWriter::EndWriting()
{
    CSemHold tHold(m_hSem);
    if (!m_pMovie) {
        MfPrint("[mp4lib] EndWriting(), file not opened!\n");
        return MF_ERR_BAD_ARG;
    }
    return (u16)m_pMovie->EndWriting();
}

u16 CVxmMp4FileWriter::Close()
{
    CSemHold tHold(m_hSem);
    if (m_pMovie) {
        m_pMovie->Close();
        delete m_pMovie;
        m_pMovie = nullptr;
    }
    return MF_OK;
}

// Adds dwValue to the stored creation time, so 3782844800 and 5 give 3782844805. Without a movie
// there is nothing to shift, which counts as success.
u16 CVxmMp4FileWriter::AddDropFrameTime(u32 dwValue)
{
    CWriterMovie *pMovie = m_pMovie;
    if (!pMovie) {
        return MF_OK;
    }
    u64 qwTime = pMovie->GetCreationTime() + dwValue;
    pMovie->SetCreationTime(qwTime);
    if (!m_bEngineCopy) {
        MfPrint("Set Mp4File CreateTime %llu,%u\n", (unsigned long long)qwTime, (u32)qwTime);
    }
    return MF_OK;
}

// Zero is ignored, so updates cannot be switched off again through this call. A new value restarts
// the count, and it stays in force for files opened later, since Open does not reset it.
u16 CVxmMp4FileWriter::SetMoovFreq(u32 dwValue)
{
    if (dwValue) {
        m_dwSetMoovFreq = dwValue;
        m_dwSampleCount = 0;
    }
    MfPrint("[mp4lib]-SetMoovFreq() OK, m_dwSetMoovFreq=%d!\n", (int)(u32)m_dwSetMoovFreq);
    return MF_OK;
}

u16 CVxmMp4FileWriter::UpdateIndex()
{
    CSemHold tHold(m_hSem);
    if (!m_pMovie) {
        return 3;
    }
    return (u16)m_pMovie->UpdateIndex();
}

// Works on the two named files and not on the open movie. The semaphore is held for the whole
// repair, so other calls that take it wait until the repair ends.
u16 CVxmMp4FileWriter::FixFile(const char *szFileName, const char *szMoovName)
{
    if (!szFileName || !szMoovName) {
        return MF_ERR_BAD_ARG;
    }
    MfPrint("[mp4lib]-FixFile(), pFileName=%s, pMoovName=%s!\n", szFileName, szMoovName);
    CSemHold tHold(m_hSem);
    return Mp4FixFile(szFileName, szMoovName);
}

u64 CVxmMp4FileWriter::CreationTime()
{
    CSemHold tHold(m_hSem);
    return m_pMovie ? m_pMovie->GetCreationTime() : 0;
}

void mp4libversion(void)
{
    // __TIME__ and __DATE__ are fixed when this source is compiled, so the lines report when this
    // unit was built, not the library as a whole.
    MfPrint("MP4 LIB Version: %s \n", "mp4lib 50.10.00.00.131231");
    MfPrint("compile time: %s, %s Version %s COMMIT_TIME %s VXM_BUILD %s\n", __TIME__, __DATE__, "AA5555AA", "no_date",
            "NVR");
}
