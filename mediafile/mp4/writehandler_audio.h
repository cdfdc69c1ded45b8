/* The audio codec handlers of the MP4 writer: frames are stored unchanged,
 * one frame per sample; only the sample entries differ. */
#ifndef MEDIAFILE_WRITEHANDLER_AUDIO_H
#define MEDIAFILE_WRITEHANDLER_AUDIO_H

#include "mp4/writehandler.h"

class CWriteHandlerAudio : public IWriteTypeHandler {
public:
    /* bCopyCodecData: keep a copy of the stream's codec-specific bytes. */
    CWriteHandlerAudio(const TStreamProperty &tProperty, bool bCopyCodecData);
    u32 GetHandlerType() override;
    void WriteTrackBoxes(CWriterAtom *pTrak) override { (void)pTrak; }
    bool IsVideo() override { return false; }
    bool IsAudio() override { return true; }
    u32 GetDefaultRate() override { return 50; }
    u32 GetTimeScale() override { return m_tProperty.tAudioMediaInfo.dwSamplesPerSecond; }
    u32 GetWidth() override { return 0; }
    u32 GetHeight() override { return 0; }

    u32 CodecDataLength() const { return m_dwCodecDataLen; }

protected:
    TStreamProperty m_tProperty;
    u32 m_dwCodecDataLen;
    CRefArray<u8> m_pbyCodecData;
};

class CWriteHandlerAAC : public CWriteHandlerAudio {
public:
    explicit CWriteHandlerAAC(const TStreamProperty &tProperty) : CWriteHandlerAudio(tProperty, true) {}
    void WriteSampleEntry(CWriterAtom *pStsd, u32 dwEsId, u32 dwDataRefIndex, u32 dwTimeScale) override;
};

class CWriteHandlerOPUS : public CWriteHandlerAudio {
public:
    explicit CWriteHandlerOPUS(const TStreamProperty &tProperty) : CWriteHandlerAudio(tProperty, true) {}
    void WriteSampleEntry(CWriterAtom *pStsd, u32 dwEsId, u32 dwDataRefIndex, u32 dwTimeScale) override;
};

class CWriteHandlerAMR : public CWriteHandlerAudio {
public:
    explicit CWriteHandlerAMR(const TStreamProperty &tProperty) : CWriteHandlerAudio(tProperty, false) {}
    void WriteSampleEntry(CWriterAtom *pStsd, u32 dwEsId, u32 dwDataRefIndex, u32 dwTimeScale) override;
};

/* PCM, A-law, mu-law, and any other wave format in a private entry that
 * keeps its format tag. */
class CWriteHandlerWave : public CWriteHandlerAudio {
public:
    explicit CWriteHandlerWave(const TStreamProperty &tProperty) : CWriteHandlerAudio(tProperty, true) {}
    void WriteSampleEntry(CWriterAtom *pStsd, u32 dwEsId, u32 dwDataRefIndex, u32 dwTimeScale) override;
};

#endif
