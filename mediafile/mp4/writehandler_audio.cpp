/*
 * Writes the sample entries of audio tracks, which tell a player how to decode them. The shared
 * constructor takes a private copy of the stream property and, where asked, of its codec bytes;
 * each codec's WriteSampleEntry later builds its box from that copy. All follow one order: create
 * the entry, write the common audio fields, add the codec's own data, close. They return nothing,
 * so an entry that cannot be created is simply left out.
 */
#include "mp4/writehandler_audio.h"

#include <string.h>

#include <new>

#include "mp4/mp4bytes.h"

// Pointer and length are set together or not at all: without codec bytes, without bCopyCodecData
// or without memory, the handler goes on with a null pointer and length 0.
CWriteHandlerAudio::CWriteHandlerAudio(const TStreamProperty &tProperty, bool bCopyCodecData)
    : m_tProperty(tProperty), m_dwCodecDataLen(0)
{
    const TVxmAudioMediaInfo &tAudio = tProperty.tAudioMediaInfo;
    if (bCopyCodecData && tAudio.wCodecSpecificDataSize && tAudio.pbyCodecSpecificData) {
        CRefArray<u8> pbyCopy(new (std::nothrow) u8[tAudio.wCodecSpecificDataSize]);
        if (pbyCopy) {
            memcpy(pbyCopy.Get(), tAudio.pbyCodecSpecificData, tAudio.wCodecSpecificDataSize);
            m_pbyCodecData = pbyCopy;
            m_dwCodecDataLen = tAudio.wCodecSpecificDataSize;
        }
    }
    /* The caller's bytes are not ours to keep a pointer to. */
    m_tProperty.tAudioMediaInfo.pbyCodecSpecificData = m_pbyCodecData.Get();
    // Keeps the size in the property in step with the pointer, so it never promises bytes that
    // were not copied.
    m_tProperty.tAudioMediaInfo.wCodecSpecificDataSize = (u16)m_dwCodecDataLen;
}

u32 CWriteHandlerAudio::GetHandlerType()
{
    return Mp4Type("soun");
}

void CWriteHandlerAAC::WriteSampleEntry(CWriterAtom *pStsd, u32 dwEsId, u32 dwDataRefIndex, u32 dwTimeScale)
{
    CRefPtr<CWriterAtom> pEntry = CreateAtom(pStsd, Mp4Type("mp4a"));
    if (!pEntry) {
        return;
    }
    WriteAudioEntry(pEntry.Get(), m_tProperty, dwDataRefIndex, dwTimeScale, false);
    // 0x40 is the MPEG-4 audio object type. 0x15 packs stream type 5, audio, above two low bits: 5
    // * 4 + 1 = 21. The codec bytes kept by the constructor become the decoder-specific part.
    WriteEsds(pEntry.Get(), dwEsId, 0x40, 0x15, m_pbyCodecData.Get(), m_dwCodecDataLen);
    pEntry->Close();
}

void CWriteHandlerOPUS::WriteSampleEntry(CWriterAtom *pStsd, u32 dwEsId, u32 dwDataRefIndex, u32 dwTimeScale)
{
    (void)dwEsId;
    CRefPtr<CWriterAtom> pEntry = CreateAtom(pStsd, Mp4Type("Opus"));
    if (!pEntry) {
        return;
    }
    WriteAudioEntry(pEntry.Get(), m_tProperty, dwDataRefIndex, dwTimeScale, false);
    /* dOps: version 0, two output channels, no pre-skip, rate, gain or mapping. */
    static const u8 abyDOps[19] = {0, 0, 0, 0x13, 'd', 'O', 'p', 's', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The array holds the whole box including its header, so it is written straight into the entry
    // without creating an atom. Its size byte 0x13 is 19, the length of the array, and both must
    // change together.
    pEntry->Write(abyDOps, sizeof(abyDOps));
    pEntry->Close();
}

void CWriteHandlerAMR::WriteSampleEntry(CWriterAtom *pStsd, u32 dwEsId, u32 dwDataRefIndex, u32 dwTimeScale)
{
    (void)dwEsId;
    CRefPtr<CWriterAtom> pEntry = CreateAtom(pStsd, Mp4Type("samr"));
    if (!pEntry) {
        return;
    }
    WriteAudioEntry(pEntry.Get(), m_tProperty, dwDataRefIndex, dwTimeScale, false);
    // A child of the entry, so it is created after the audio fields and closed before the entry
    // is. If it cannot be created, the entry is still finished without it.
    CRefPtr<CWriterAtom> pDamr = CreateAtom(pEntry.Get(), Mp4Type("damr"));
    if (pDamr) {
        /* vendor, decoder version, mode set, mode change period, frames per sample */
        static const u8 abyDamr[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1};
        pDamr->Write(abyDamr, sizeof(abyDamr));
        pDamr->Close();
    }
    pEntry->Close();
}

// Three wave formats have box types of their own, which say enough by themselves. Any other tag
// goes under one common type, and the wave format is stored in an 'esds' child to tell them apart.
void CWriteHandlerWave::WriteSampleEntry(CWriterAtom *pStsd, u32 dwEsId, u32 dwDataRefIndex, u32 dwTimeScale)
{
    const TVxmAudioMediaInfo &tAudio = m_tProperty.tAudioMediaInfo;
    u32 dwType;
    switch (tAudio.wCodecID_FormatTag) {
    case 1:
        dwType = Mp4Type("lpcm");
        break;
    case 6:
        dwType = Mp4Type("alaw");
        break;
    case 7:
        dwType = Mp4Type("ulaw");
        break;
    default:
        dwType = Mp4Type("qpt1");
        break;
    }
    CRefPtr<CWriterAtom> pEntry = CreateAtom(pStsd, dwType);
    if (!pEntry) {
        return;
    }
    WriteAudioEntry(pEntry.Get(), m_tProperty, dwDataRefIndex, dwTimeScale, true);
    if (dwType == Mp4Type("qpt1")) {
        /* The wave format, little-endian, so that the reader restores the tag. */
        u32 dwInfoLen = 18 + m_dwCodecDataLen;
        // The 18 bytes are the fields put below: 2 + 2 + 4 + 4 + 2 + 2 + 2. With 32 codec bytes
        // the buffer is 50 long. Adding a field means raising the 18 as well.
        CRefArray<u8> pbyInfo(new (std::nothrow) u8[dwInfoLen]);
        if (pbyInfo) {
            u8 *p = pbyInfo.Get();
            // Holds p by reference, so each call moves it on; the order of the calls is the layout
            // in the file.
            auto Put16 = [&p](u16 w) {
                *p++ = (u8)w;
                *p++ = (u8)(w >> 8);
            };
            // Low half first, which keeps the whole value little-endian: 8000 becomes 40 1F 00 00.
            auto Put32 = [&Put16](u32 dw) {
                Put16((u16)dw);
                Put16((u16)(dw >> 16));
            };
            Put16(tAudio.wCodecID_FormatTag);
            Put16(tAudio.wNumberOfChannels);
            Put32(tAudio.dwSamplesPerSecond);
            Put32(tAudio.dwAverageNumberOfBytesPerSecond);
            Put16(tAudio.wBlockAlignment);
            Put16(tAudio.wBitsPerSample);
            Put16((u16)m_dwCodecDataLen);
            // After the fixed fields p stands at offset 18, where the codec bytes belong. With
            // length 0 the source pointer may be null, so the copy is skipped.
            if (m_dwCodecDataLen) {
                memcpy(p, m_pbyCodecData.Get(), m_dwCodecDataLen);
            }
            // Object type 0xC0 sets this apart from the 0x40 that the AAC entry uses. If the
            // buffer could not be allocated, the entry is closed without this child and the tag is
            // not stored.
            WriteEsds(pEntry.Get(), dwEsId, 0xC0, 0x15, pbyInfo.Get(), dwInfoLen);
        }
    }
    pEntry->Close();
}
