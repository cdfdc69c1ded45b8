/*
 * The reader and writer interfaces of recording files (the records they
 * exchange are in the public header). Every format (MP4, ASF) is written through IVxmFileWriter and
 * read through IVxmFileReader; the exported file API and the player engine's
 * local recording and file playback reach them only through these slots.
 *
 * Operations return unsigned 16-bit codes, 0 for success (mfcodes.h).
 */
#ifndef MEDIAFILE_VXMFILEIF_H
#define MEDIAFILE_VXMFILEIF_H

#include "mediastowdll.h"
#include "ulx/ulxtypes.h"

enum EVxmStreamType {
    VXM_STREAM_AUDIO = 0,
    VXM_STREAM_VIDEO = 1,
    VXM_STREAM_OTHER = 7
};

/* Play states of a reader. */
enum EVxmPlayState {
    VXM_PLAY_STOPPED = 0,  /* paused, stopped, or delivery failed */
    VXM_PLAY_RUNNING = 1,  /* frames pushed to the callback */
    VXM_PLAY_END = 2,      /* end of file reached */
    VXM_PLAY_OPENED = 3,   /* opened, not started */
    VXM_PLAY_PULLING = 4   /* started in pull mode */
};

/* Play-rate modes. */
enum EVxmRateMode {
    VXM_RATE_NORMAL = 0,
    VXM_RATE_FASTER = 1,
    VXM_RATE_SLOWER = 2,
    VXM_RATE_UNPACED = 3
};

class IVxmFileWriter {
public:
    /* The writer for the path's extension (".asf"; ".mp4", ".m4a", ".aac"),
     * or by type (0 ASF, 1 MP4): 0, or 65535 for a path or type refused, 9
     * without memory; *ppWriter is null unless 0. */
    static u16 CreateNew(const char *szPath, IVxmFileWriter **ppWriter);
    static u16 CreateNewByType(u32 dwType, IVxmFileWriter **ppWriter);

    virtual ~IVxmFileWriter() {}
    /* pOptions: MP4, its first 32-bit word 1 writes the private prefix; ASF,
     * a TQmzFileHeader. dwCreateTime: seconds since 1970. */
    virtual u16 Open(const char *szPath, void *pOptions, u32 dwCreateTime) = 0;
    virtual u16 AddStream(TStreamProperty *ptProperty) = 0;
    virtual u16 SetMp4MdatSize(u32 dwSize) { (void)dwSize; return 0; }
    virtual u16 SetMp4BufferSize(u32 dwSize) { (void)dwSize; return 0; }
    virtual u16 BeginWriting() = 0;
    virtual u16 WriteSample(u8 byStreamNumber, const u8 *pbyData, u32 dwSize, u32 bKeyFrame, u32 dwTimeStamp,
                            u32 dwDuration, u64 *pqwFilePos) = 0;
    virtual u16 EndWriting() = 0;
    virtual u16 Close() = 0;
    virtual u16 SetASFFileProperty(TASFFileProperty *ptProperty) { (void)ptProperty; return 0; }
    virtual u16 SetContentProperty(TContentDescription *ptContent) { (void)ptContent; return 0; }
    virtual u16 SetGenerateSimpleIndex(u16 wGenerate) { (void)wGenerate; return 0; }
    virtual u16 SetPrintLevel(u16 wLevel) { (void)wLevel; return 0; }
    virtual const char *GetErrorText(u16 wCode) { (void)wCode; return nullptr; }
    virtual void PrintHex(const void *pData, u32 dwLen) { (void)pData; (void)dwLen; }
    virtual u16 DumpErrorCodes() { return 0; }
    virtual u16 AddDropFrameTime(u32 dwValue) { (void)dwValue; return 0; }
    virtual u16 SetMoovFreq(u32 dwValue) { (void)dwValue; return 0; }
    virtual u16 UpdateIndex() { return 0; }
    virtual u16 FixFile(const char *szFileName, const char *szMoovName) { (void)szFileName; (void)szMoovName; return 0; }
};

class IVxmFileReader {
public:
    /* As the writer's. */
    static u16 CreateNew(const char *szPath, IVxmFileReader **ppReader);
    static u16 CreateNewByType(u32 dwType, IVxmFileReader **ppReader);

    virtual ~IVxmFileReader() {}
    /* "cloud://" paths are refused. */
    virtual u16 CloudOpen(void *pContext, const char *szPath, TFrameCallback pfCallback, void *pUser,
                          void *pPrivateHeader) = 0;
    virtual u16 Open(const char *szPath, TFrameCallback pfCallback, void *pUser, TQmzFileHeader *ptQmzHeader) = 0;
    virtual u16 SetFrameCallback(void *pUser, TFrameCallback pfCallback) = 0;
    virtual u16 GetASFFileProPerty(TASFFileProperty *ptProperty) = 0;
    virtual u16 GetStreamTotal(u16 *pwCount) = 0;
    /* 1 when the file carries the makers' notice. */
    virtual u16 CopyRight(u32 *pdwFlag) { (void)pdwFlag; return 0; }
    virtual u16 GetStreamPropertyRelativeFieldLenth(u8 byIndex, u16 *pwStreamType, u32 *pdwErrorCorrectionLen,
                                                    u16 *pwCodecDataLen) = 0;
    virtual u16 GetStreamPropertyByIndex(u8 byIndex, TStreamProperty *ptProperty) = 0;
    /* The result is the mode in force, not a code. */
    virtual u16 SetPlayRate(u32 dwMode, u32 dwFactor) = 0;
    virtual u16 Start(u32 dwStartMs, BOOL bCallback, BOOL bKeyFrame) = 0;
    virtual u16 GetNextFrame(u16 *pwPlayState, TFrameData **pptFrame) = 0;
    virtual u16 Pause() = 0;
    virtual u16 Resume() = 0;
    virtual u16 Stop() = 0;
    virtual u16 Close() = 0;
    virtual u16 GetHeaderObjectCount(u32 *pdwCount) { (void)pdwCount; return 0; }
    virtual u16 Unused17(u32 dwValue) { (void)dwValue; return 0; }
    virtual u16 WaitIdle(u32 dwArg1, u32 dwArg2) { (void)dwArg1; (void)dwArg2; return 0; }
    virtual u16 GetErrorCorrectionType(u16 *pwType) { (void)pwType; return 0; }
    virtual u16 GetErrorCorrectionDataLength(u32 *pdwLen) { (void)pdwLen; return 0; }
    virtual u16 GetErrorCorrectionData(u8 *pbyBuf, u32 dwLen) { (void)pbyBuf; (void)dwLen; return 0; }
    virtual u16 SetPrintLevel(u16 wLevel) { (void)wLevel; return 0; }
    virtual u16 DumpDataObjectTOC() { return 0; }
    virtual const char *GetErrorText(u16 wCode) { (void)wCode; return nullptr; }
    virtual void PrintHex(const void *pData, u32 dwLen) { (void)pData; (void)dwLen; }
    /* The player engine's payload type of a stream's codec into pbyOut[0]
     * (ASF readers also fill pbyOut[1]); pbyOut holds two bytes. */
    virtual u16 GetMediaTypeByCodecID(u8 byStreamType, u32 dwCodecId, u8 *pbyOut)
    {
        (void)byStreamType; (void)dwCodecId; (void)pbyOut;
        return 0;
    }
    virtual u16 GetContentDescriptionLength(u16 *pwTitle, u16 *pwAuthor, u16 *pwCopyright, u16 *pwDescription)
    {
        (void)pwTitle; (void)pwAuthor; (void)pwCopyright; (void)pwDescription;
        return 0;
    }
    virtual u16 GetContentDescription(TContentDescription *ptContent) { (void)ptContent; return 0; }
    virtual u16 GetLastKeyFrameTime(u32 *pdwMs) { (void)pdwMs; return 0; }
    virtual u16 GetLastVideoFrameTime(u32 *pdwMs) { (void)pdwMs; return 0; }
};

#endif
