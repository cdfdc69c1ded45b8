/*
 * The codec handlers of the MP4 reader. For every sample the track reader
 * asks its handler to turn the stored sample into the frame it delivers:
 * the byte-stream video handlers put start codes in place of the length
 * prefixes and the stored parameter sets in front of key frames where the
 * stream does not carry them; the others deliver the sample as stored.
 */
#ifndef MEDIAFILE_READHANDLER_H
#define MEDIAFILE_READHANDLER_H

#include "mediafile/vxmfileif.h"
#include "mp4/refptr.h"

/* Where handlers read sample bytes: the open movie, at absolute file offsets. */
class IMp4SampleSource {
public:
    virtual ~IMp4SampleSource() {}
    /* The file layer's code, 0 on success. */
    virtual u16 ReadAt(u64 qwOffset, void *pDest, u32 dwLength) = 0;
};

class IReaderHandler {
public:
    virtual ~IReaderHandler() {}
    virtual u32 GetFrameBufferSize(u32 dwMaxSampleSize) = 0;
    /* Asks for the decoder configuration in front of the next frame. */
    virtual void RequestConfig() = 0;
    /* Fills ptFrame->pbyFrameData (dwBufferSize bytes) from the sample at
     * qwOffset: the bytes placed, 0 on failure, -1 for a stream error on the
     * first key frame or a bad configuration. */
    virtual s32 PrepareOutput(TFrameData *ptFrame, IMp4SampleSource *pMovie, u64 qwOffset, u32 dwSize,
                              u32 dwBufferSize) = 0;
};

/* Delivers samples as stored. */
class CReaderHandler : public IReaderHandler {
public:
    u32 GetFrameBufferSize(u32 dwMaxSampleSize) override { return dwMaxSampleSize; }
    void RequestConfig() override {}
    s32 PrepareOutput(TFrameData *ptFrame, IMp4SampleSource *pMovie, u64 qwOffset, u32 dwSize,
                      u32 dwBufferSize) override;

protected:
    /* The sample into pbyOut when it fits dwCapacity: its size, else 0. */
    static s32 PlainRead(IMp4SampleSource *pMovie, u64 qwOffset, u32 dwSize, u8 *pbyOut, u32 dwCapacity);
};

class CReaderHandlerCoreAAC : public CReaderHandler {
public:
    u32 GetFrameBufferSize(u32 dwMaxSampleSize) override
    {
        return dwMaxSampleSize > 8192 ? dwMaxSampleSize : 8192;
    }
};

class CReaderHandlerMJPGByteStream : public CReaderHandler {
public:
    explicit CReaderHandlerMJPGByteStream(u32 dwConfigLength) : m_dwConfigLength(dwConfigLength) {}
    u32 GetFrameBufferSize(u32 dwMaxSampleSize) override { return dwMaxSampleSize + m_dwConfigLength; }

private:
    u32 m_dwConfigLength;
};

/* MPEG-4 Part 2: on request, the video-object-layer header of the decoder
 * configuration goes in front of the next frame. */
class CReaderHandlerDivx : public CReaderHandler {
public:
    CReaderHandlerDivx(const u8 *pbyConfig, u32 dwConfigLength);
    u32 GetFrameBufferSize(u32 dwMaxSampleSize) override { return dwMaxSampleSize + m_dwHeaderLength; }
    void RequestConfig() override { m_byHeaderRequest = 1; }
    s32 PrepareOutput(TFrameData *ptFrame, IMp4SampleSource *pMovie, u64 qwOffset, u32 dwSize,
                      u32 dwBufferSize) override;
    u32 HeaderLength() const { return m_dwHeaderLength; }

private:
    CRefArray<u8> m_pbyHeader;
    u32 m_dwHeaderLength;
    u8 m_byHeaderRequest;
};

/* Length-prefixed NAL units in, Annex B out. */
class CReaderHandlerByteStream : public CReaderHandler {
public:
    /* bHevc: the configuration is an 'hvcC', else an 'avcC' or 'svaC'. */
    CReaderHandlerByteStream(const u8 *pbyConfig, u32 dwConfigLength, bool bHevc);
    u32 GetFrameBufferSize(u32 dwMaxSampleSize) override;
    /* The request has no effect: parameter sets follow their own rule. */
    void RequestConfig() override { m_byRequest = 1; }
    s32 PrepareOutput(TFrameData *ptFrame, IMp4SampleSource *pMovie, u64 qwOffset, u32 dwSize,
                      u32 dwBufferSize) override;

    s32 LengthSize() const { return m_nLengthSize; }
    bool PrependsAlways() const { return m_byPrependAlways != 0; }

protected:
    /* Whether a unit with this first byte is the stream's own parameter set. */
    virtual bool IsParamSetUnit(u8 byHeader) = 0;
    /* The log lines of the first-frame move. */
    virtual void LogMoveBuffer(bool bAllocated) = 0;

private:
    enum EConvert { CONVERT_OK, CONVERT_RANGE, CONVERT_READ };
    /* The stored parameter sets as start-code units: their length, -1 for
     * an 'hvcC' array of another type, -2 when they do not fit. */
    s32 WriteParamSets(u8 *pbyOut, u32 dwCapacity);
    EConvert ConvertSample(IMp4SampleSource *pMovie, u64 qwOffset, u32 dwSize, u8 *pbyOut, u32 dwCapacity,
                           u32 *pdwWritten, u16 *pwReadCode);
    void MoveToFront(u8 *pbyBuffer, u32 dwFrom, u32 dwLength);

    CRefArray<u8> m_pbyConfig;
    u32 m_dwConfigLength;
    bool m_bHevc;
    s32 m_nLengthSize;
    u8 m_byRequest;
    u8 m_byFirstFrame;
    u8 m_byPrependAlways;
};

class CReaderHandlerH264ByteStream : public CReaderHandlerByteStream {
public:
    CReaderHandlerH264ByteStream(const u8 *pbyConfig, u32 dwConfigLength)
        : CReaderHandlerByteStream(pbyConfig, dwConfigLength, false)
    {
    }

protected:
    bool IsParamSetUnit(u8 byHeader) override { return (byHeader & 0x1F) == 7; }
    void LogMoveBuffer(bool bAllocated) override;
};

class CReaderHandlerSVACByteStream : public CReaderHandlerByteStream {
public:
    CReaderHandlerSVACByteStream(const u8 *pbyConfig, u32 dwConfigLength)
        : CReaderHandlerByteStream(pbyConfig, dwConfigLength, false)
    {
    }

protected:
    bool IsParamSetUnit(u8 byHeader) override { return (byHeader & 0x3C) == 0x1C; }
    void LogMoveBuffer(bool bAllocated) override { (void)bAllocated; }
};

class CReaderHandlerH265ByteStream : public CReaderHandlerByteStream {
public:
    CReaderHandlerH265ByteStream(const u8 *pbyConfig, u32 dwConfigLength)
        : CReaderHandlerByteStream(pbyConfig, dwConfigLength, true)
    {
    }

protected:
    /* A VPS. */
    bool IsParamSetUnit(u8 byHeader) override { return (byHeader & 0x7E) == 0x40; }
    void LogMoveBuffer(bool bAllocated) override;
};

#endif
