/* The video codec handlers of the MP4 writer. */
#ifndef MEDIAFILE_WRITEHANDLER_VIDEO_H
#define MEDIAFILE_WRITEHANDLER_VIDEO_H

#include "mp4/bytestream.h"
#include "mp4/writehandler.h"

/* Common base of the video handlers. It keeps its own copy of the stream properties and answers
   the track questions from it, leaving WriteSampleEntry to the codec classes. */
class CWriteHandlerVideo : public IWriteTypeHandler {
public:
    explicit CWriteHandlerVideo(const TStreamProperty &tProperty) : m_tProperty(tProperty) {}
    u32 GetHandlerType() override;
    void WriteTrackBoxes(CWriterAtom *pTrak) override { (void)pTrak; }
    bool IsVideo() override { return true; }
    bool IsAudio() override { return false; }
    u32 GetDefaultRate() override { return 30; }
    /* Ticks per second. Common frame rates divide it evenly: 25 frames per second give 3600 ticks
       a frame, 30 give 3000. */
    u32 GetTimeScale() override { return 90000; }
    u32 GetWidth() override { return m_tProperty.tVideoMediaInfo.dwImageWidth; }
    u32 GetHeight() override { return m_tProperty.tVideoMediaInfo.dwImageHeight; }

protected:
    TVisualEntry VisualEntry(u32 dwDataRefIndex);
    TStreamProperty m_tProperty;
};

/* The values serve as indexes into the four-element arrays of stored flags, unit pointers and
   lengths, and into the NAL type table of the H.265 handler. A new kind means enlarging all of
   them. */
enum EParamSetKind { PARAM_NONE, PARAM_VPS, PARAM_SPS, PARAM_PPS };

/* Annex B access units in, 4-byte length-prefixed units out; the first
 * parameter set of each kind is kept for the sample entry. */
class CWriteHandlerByteStream : public CWriteHandlerVideo {
public:
    /* Only the pointer to the log text is kept, so the text must outlive the handler; the derived
       classes pass literals. Null means that a bad frame is reported by the return code alone. */
    CWriteHandlerByteStream(const TStreamProperty &tProperty, const char *szBadFrameLog)
        : CWriteHandlerVideo(tProperty), m_szBadFrameLog(szBadFrameLog)
    {
    }
    u64 GetDefaultDuration() override { return 0; }
    u32 WriteSampleData(IWriterAtom *pOut, const u8 *pbyData, u32 dwSize, TSampleWriteInfo *ptInfo) override;

    /* What kind of parameter set a unit with this header byte is. */
    virtual EParamSetKind KindOf(u8 byHeader) = 0;

    /* The raw records, each a 4-byte length and then the unit, in order of arrival. */
    const TParamSetBuffer &ParamSets() const { return m_tParamSets; }

protected:
    /* The stored units of each kind (the first of each), or null. */
    struct TStoredSets {
        /* Indexed by EParamSetKind; slot 0 stays null because PARAM_NONE units are not entered. */
        const u8 *apbyUnit[4];
        u32 adwLength[4];
    };
    TStoredSets StoredSets();

private:
    TParamSetBuffer m_tParamSets;
    /* Set once both the length and the unit are in the buffer, so a set that did not fit is tried
       again when the stream repeats it. */
    bool m_abStored[4] = {false, false, false, false};
    const char *m_szBadFrameLog;
};

class CWriteHandlerH264ByteStream : public CWriteHandlerByteStream {
public:
    explicit CWriteHandlerH264ByteStream(const TStreamProperty &tProperty)
        : CWriteHandlerByteStream(tProperty, "[mp4lib] h264 frame error.\n")
    {
    }
    EParamSetKind KindOf(u8 byHeader) override;
    void WriteSampleEntry(CWriterAtom *pStsd, u32 dwEsId, u32 dwDataRefIndex, u32 dwTimeScale) override;
};

/* Shares the storage and sample format of the H.264 handler; the position of the type bits and the
   names of the boxes differ. */
class CWriteHandlerSVACByteStream : public CWriteHandlerByteStream {
public:
    explicit CWriteHandlerSVACByteStream(const TStreamProperty &tProperty)
        : CWriteHandlerByteStream(tProperty, "[mp4lib] svac frame error.\n")
    {
    }
    EParamSetKind KindOf(u8 byHeader) override;
    void WriteSampleEntry(CWriterAtom *pStsd, u32 dwEsId, u32 dwDataRefIndex, u32 dwTimeScale) override;
};

/* The HEVC decoder configuration record under construction. */
struct THevcConfig {
    u8 byVersion = 1;
    u8 byProfileSpace = 0;
    u8 byTierFlag = 0;
    u8 byProfileIdc = 0;
    /* All ones is the neutral start for the AND with the flags of each parsed set. */
    u32 dwCompatibilityFlags = 0xFFFFFFFFu;
    u64 qwConstraintFlags = 0xFFFFFFFFull; /* 48 bits */
    u8 byLevelIdc = 0;
    u16 wMinSpatialSegmentation = 0;
    u8 byParallelismType = 0;
    u8 byChromaFormat = 0;
    u8 byBitDepthLumaMinus8 = 0;
    u8 byBitDepthChromaMinus8 = 0;
    u16 wAvgFrameRate = 0;
    u8 byConstantFrameRate = 0;
    /* Raised to the largest count found, so 0 means that no VPS or SPS has been parsed. */
    u8 byNumTemporalLayers = 0;
    u8 byTemporalIdNested = 0;
    /* Must agree with the 4-byte lengths that WriteSampleData puts before the units; readers use
       it to find unit boundaries. */
    u8 byLengthSizeMinusOne = 3;
};

class CWriteHandlerH265ByteStream : public CWriteHandlerByteStream {
public:
    explicit CWriteHandlerH265ByteStream(const TStreamProperty &tProperty)
        : CWriteHandlerByteStream(tProperty, nullptr)
    {
    }
    EParamSetKind KindOf(u8 byHeader) override;
    void WriteSampleEntry(CWriterAtom *pStsd, u32 dwEsId, u32 dwDataRefIndex, u32 dwTimeScale) override;
    /* Holds its defaults until WriteSampleEntry has parsed the stored sets; writing samples alone
       does not fill it. */
    const THevcConfig &Config() const { return m_tConfig; }

private:
    void ParseVps(const u8 *pbyUnit, u32 dwLength);
    void ParseSps(const u8 *pbyUnit, u32 dwLength);
    /* The second argument decides how many sub-layer entries are skipped, so it must come from the
       same unit as the reader. */
    void ParseProfileTierLevel(TRbspReader *pReader, u32 dwMaxSubLayersMinus1);
    void NoteSubLayers(u32 dwMaxSubLayersMinus1);

    THevcConfig m_tConfig;
};

/* Keeps the inherited WriteSampleData, so frames are not cut into units and no parameter sets are
   collected. */
class CWriteHandlerMJPGByteStream : public CWriteHandlerVideo {
public:
    explicit CWriteHandlerMJPGByteStream(const TStreamProperty &tProperty);
    void WriteSampleEntry(CWriterAtom *pStsd, u32 dwEsId, u32 dwDataRefIndex, u32 dwTimeScale) override;

private:
    u8 m_byPassThrough;
};

/* MPEG-4 Part 2: frames unchanged; the video-object-layer header of the
 * first frame that carries one goes into the sample entry. */
class CWriteHandlerDivx : public CWriteHandlerVideo {
public:
    explicit CWriteHandlerDivx(const TStreamProperty &tProperty) : CWriteHandlerVideo(tProperty), m_dwVolLength(0) {}
    u32 WriteSampleData(IWriterAtom *pOut, const u8 *pbyData, u32 dwSize, TSampleWriteInfo *ptInfo) override;
    void WriteSampleEntry(CWriterAtom *pStsd, u32 dwEsId, u32 dwDataRefIndex, u32 dwTimeScale) override;
    /* 0 until a complete header has been captured; WriteSampleData uses the same value to decide
       whether to go on searching. */
    u32 VolLength() const { return m_dwVolLength; }

private:
    void CaptureVol(const u8 *pbyData, u32 dwSize);

    /* Set together with m_dwVolLength, and left null while that is 0. */
    CRefArray<u8> m_pbyVol;
    u32 m_dwVolLength;
};

#endif
