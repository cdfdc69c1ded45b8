// The rebuilt index becomes a movie box through the writer's own tracks, so
// that a repaired recording ends exactly as a closed one does.
#include <string.h>

#include <new>

#include "mediafile/mfcodes.h"
#include "mp4/mp4bytes.h"
#include "mp4/mp4repair.h"
#include "mp4/writehandler.h"
#include "mp4/writermovie.h"

namespace {

/* The movie box in memory, before it goes to the recording. */
class CMemoryTarget : public IWriterAtom {
public:
    u64 GetLength() override { return m_qwLength; }
    // A smaller value is ignored, so the length only grows; the buffer itself is resized in
    // Replace alone.
    void SetLength(u64 qw) override { m_qwLength = qw > m_qwLength ? qw : m_qwLength; }
    u64 GetBaseOffset() override { return 0; }
    // Overwrites in place and extends the buffer where needed: with 100 bytes held, 4 bytes at 98
    // make it 102, and a gap before qwPos would read as zeros. The append position stays put, so a
    // size can be patched into an earlier header without disturbing the next Write.
    s32 Replace(u64 qwPos, const u8 *pby, u32 dw) override
    {
        if (m_aby.size() < qwPos + dw) {
            m_aby.resize(qwPos + dw);
        }
        memcpy(m_aby.data() + qwPos, pby, dw);
        return 0;
    }
    s32 Write(const u8 *pby, u32 dw) override
    {
        s32 n = Replace(m_qwLength, pby, dw);
        m_qwLength += dw;
        return n;
    }
    std::vector<u8> m_aby;

private:
    u64 m_qwLength = 0;
};

/* A track known from the copy: its sample entry goes on unchanged. */
class CCopiedEntryHandler : public IWriteTypeHandler {
public:
    explicit CCopiedEntryHandler(const TRepairTrack &t)
        : m_dwType(t.dwHandlerType), m_dwScale(t.dwTimeScale), m_dwWidth(t.dwWidth), m_dwHeight(t.dwHeight),
          m_abyEntry(t.abyEntry)
    {
    }
    u32 GetHandlerType() override { return m_dwType; }
    void WriteTrackBoxes(CWriterAtom *pTrak) override { (void)pTrak; }
    bool IsVideo() override { return m_dwType == Mp4Type("vide"); }
    bool IsAudio() override { return m_dwType == Mp4Type("soun"); }
    // The copied bytes are a whole box with its own header, so they go into pStsd as they are. The
    // id, reference index and time scale passed in are ignored because the entry already carries
    // its own fields.
    void WriteSampleEntry(CWriterAtom *pStsd, u32 dwEsId, u32 dwDataRefIndex, u32 dwTimeScale) override
    {
        (void)dwEsId;
        (void)dwDataRefIndex;
        (void)dwTimeScale;
        pStsd->Write(m_abyEntry.data(), (u32)m_abyEntry.size());
    }
    u32 GetDefaultRate() override { return IsVideo() ? 30 : 50; }
    u32 GetTimeScale() override { return m_dwScale; }
    u32 GetWidth() override { return m_dwWidth; }
    u32 GetHeight() override { return m_dwHeight; }

private:
    u32 m_dwType;
    u32 m_dwScale;
    u32 m_dwWidth;
    u32 m_dwHeight;
    std::vector<u8> m_abyEntry;
};

/* A track found in the stream alone: the writer's handler of its codec,
 * given the stream's parameter sets as a frame would give them. */
IWriteTypeHandler *StreamHandler(const TRepairTrack &t)
{
    TStreamProperty tProperty;
    memset(&tProperty, 0, sizeof(tProperty));
    tProperty.wStreamType = VXM_STREAM_VIDEO;
    tProperty.byStreamNumber = t.byStreamNumber;
    tProperty.tVideoMediaInfo.dwCompressionID = t.dwEntryType == Mp4Type("hev1") ? FourCCLE("H265") : FourCCLE("H264");
    tProperty.tVideoMediaInfo.dwImageWidth = t.dwWidth;
    tProperty.tVideoMediaInfo.dwImageHeight = t.dwHeight;
    IWriteTypeHandler *pHandler = CreateWriteTypeHandler(&tProperty);
    // The call is made for what the handler takes from the parameter sets; the bytes it writes
    // land in tDiscard and vanish with it, and no sample is recorded.
    if (pHandler && !t.abyParamSets.empty()) {
        CMemoryTarget tDiscard;
        TSampleWriteInfo tInfo = {0, 0};
        pHandler->WriteSampleData(&tDiscard, t.abyParamSets.data(), (u32)t.abyParamSets.size(), &tInfo);
    }
    return pHandler;
}

} // namespace

// Replays the rebuilt index into a fresh writer movie, track by track and sample by sample, then
// has it write the box into memory. On failure *pabyMoov keeps its old content.
bool BuildRepairMoov(const TRepairMovie &tMovie, std::vector<u8> *pabyMoov)
{
    CWriterMovie tWriter;
    tWriter.SetCreationTime(tMovie.qwCreationTime);
    bool bAny = false;
    for (const TRepairTrack &t : tMovie.aTracks) {
        // An empty entry marks a track found in the stream, which needs a codec handler to make
        // one.
        IWriteTypeHandler *pHandler = t.abyEntry.empty() ? StreamHandler(t)
                                                         : new (std::nothrow) CCopiedEntryHandler(t);
        CWriterTrack *pTrack = tWriter.AddTrack(pHandler, t.byStreamNumber);
        if (!pTrack) {
            return false;
        }
        for (const TRepairSample &s : t.aSamples) {
            // The media data is already in the recording, so just its position, size, time and key
            // flag are handed over.
            if (pTrack->RecordSample(s.qwOffset, s.dwSize, s.nTime, s.bKey) != 0) {
                return false;
            }
            bAny = true;
        }
    }
    // A track without samples is still added; the build fails only when no track has one.
    if (!bAny) {
        return false;
    }
    CMemoryTarget tTarget;
    if (tWriter.WriteFinalMoov(&tTarget) != 0) {
        return false;
    }
    pabyMoov->swap(tTarget.m_aby);
    return true;
}
