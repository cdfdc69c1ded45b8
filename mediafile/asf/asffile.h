/*
 * The ASF file engine behind the reader and writer classes: one object per
 * open recording. Reading parses the optional qmz header, the Header Object
 * and the Data Object, and hands the frames out pulled one at a time or
 * pushed to a callback on the ASF timer thread at their own pace.
 */
#ifndef MEDIAFILE_ASFFILE_H
#define MEDIAFILE_ASFFILE_H

#include <stdio.h>

#include <atomic>

#include "asf/asfdataobject.h"
#include "asf/asfdescobjects.h"
#include "asf/asfpropobjects.h"
#include "asf/asfsimpleindex.h"
#include "asf/asftopheader.h"
#include "mediafile/asfrecords.h"
#include "mediafile/vxmfileif.h"
#include "timer/timerlist.h"
#include "ulx/ulxbase.h"

#define ASF_FRAME_BUFFER_SIZE 2097152u
#define ASF_HEADER_BUFFER_MIN 4096u
#define ASF_HEADER_MAX_CHILDREN 61
/* Gaps between frames are bridged by empty frames this far apart. */
#define ASF_EMPTY_FRAME_MS 40
/* Video streams one written file can index. */
#define ASF_MAX_VIDEO_STREAMS 3

/* One stream of the file, in file order. */
struct TAsfStreamNode {
    TStreamProperty tProperty;
    TAsfStreamNode *pNext;
    u8 byIndex;
};

enum EAsfPlayState {
    ASF_STATE_IDLE = 0,
    ASF_STATE_PLAYING = 1,
    ASF_STATE_END = 2,
    ASF_STATE_CLOSED = 3,
    ASF_STATE_PULLED = 4
};

class CVxvASFFile : public CVxvASFObjectUnit {
public:
    CVxvASFFile();
    ~CVxvASFFile() override;

    u16 ReadObject() override { return 0; }
    void SetDumpFlag(u16 wOn) override { m_wDumpFlag = wOn; }
    void DumpObject() override;

    /* ---- reading ---- */
    u16 ReadOpen(const char *szPath, u16 wPrintLevel, TQmzFileHeader *ptQmz);
    u16 SetFrameCallback(void *pUser, TFrameCallback pfCallback);
    u16 GetASFFileProperty(TASFFileProperty *ptProperty);
    u16 GetStreamTotal(u16 *pwCount);
    u16 GetStreamPropertyRelativeFieldLenth(u8 byIndex, u16 *pwStreamType, u32 *pdwErrorCorrectionLen,
                                            u16 *pwTypeSpecificLen);
    u16 GetStreamPropertyByIndex(u8 byIndex, TStreamProperty *ptProperty);
    u16 GetContentDescriptionLength(u16 *pwTitle, u16 *pwAuthor, u16 *pwCopyright, u16 *pwDescription);
    u16 GetContentDescription(TContentDescription *ptContent);
    u16 GetErrorCorrectionType(u16 *pwType);
    u16 GetErrorCorrectionDataLength(u32 *pdwLength);
    u16 GetErrorCorrectionData(u8 *pbyBuffer, u32 dwLength);
    u16 GetHeaderObjectCount(u32 *pdwCount);
    u16 Start(u32 dwStartMs, BOOL bTimer, BOOL bKeyFrame);
    u16 GetNextFrame(u16 *pwState, TFrameData **pptFrame);
    /* The effective mode. */
    u16 SetPlayRate(u32 dwMode, u32 dwFactor);
    u16 Pause();
    u16 Resume();
    u16 Stop();
    u16 GetLastVideoFrameTime(u64 *pqwMs);
    u16 Close();
    /* Close, and the buffers a close keeps for reuse go back to the platform pool too. */
    void CloseAndFree();
    void SetPrintLevel(u16 wCode);
    void SetDebugLevel(u32 dwLevel);
    void DumpDataObjectTOC();

    /* ---- writing ---- */
    u16 WriteOpen(const char *szPath, u16 wPrintLevel, TQmzFileHeader *ptQmz);
    u16 SetContentDescriptionProperty(TContentDescription *ptContent);
    /* Stored codec names replace the system's in the caller's record. */
    u16 AddStream(TStreamProperty *ptProperty);
    u16 SetStreamProperty(TAsfStreamNode *ptNode, const TStreamProperty *ptProperty);
    u16 SetHeadObject();
    u16 WriteHeadObject();
    u16 BeginWriting();
    u16 WriteSample(u8 byStream, const u8 *pbyData, u32 dwSize, u32 bKeyFrame, u32 dwTimeStamp, u32 dwDuration,
                    u64 *pqwPosition);
    u16 EndWriting();
    /* The writer class sets these directly. */
    void SetFileProperty(const TASFFileProperty &tProperty) { m_tFileProperty = tProperty; }
    void SetGenerateSimpleIndex(u16 wGenerate) { m_wGenerateSimpleIndex = wGenerate; }
    /* The last error codes of the header write, the Data Object and the simple index. */
    void DumpErrorCodes();

    /* The timer entry of every ASF timer: runs on the ASF timer thread. */
    static void AsfTimerCallback(void *pOwner, u32 dwLateMs);

    /* For the classes' diagnostics. */
    u32 GetLastWriteError() const { return m_dwLastWriteError; }
    u16 GetPlayState() const { return m_wPlayState; }
    u16 GetRateMode() const { return m_wRateMode; }
    double GetRateFactor() const { return m_dRateFactor; }
    u64 GetHeaderSize() const { return m_qwHeaderSize; }
    /* The tick at which delivery (re)started. */
    u32 GetStartTick() const { return m_dwStartTick; }
    /* The delay of the timer this file waits for, or -1 without one (while
     * no timer thread runs, which may reuse the timer). */
    s64 GetPendingDelay() const;

private:
    u16 ReadQmzHeader(TQmzFileHeader *ptQmz);
    u16 CheckHeaderObject(u64 qwHeaderStart, u64 qwFileLength);
    u16 ReadHeaderObject();
    u16 ParseHeaderChild(s32 nIndex, u64 qwOffset);
    u16 GetStreamPropertyFromStreamPropertyObject(CVxvASFStreamPropertiesObject &tObject, TAsfStreamNode *ptNode);
    void FreeStreamNode(TAsfStreamNode *ptNode);
    TAsfStreamNode *FindStream(u8 byStream);
    TAsfStreamNode *StreamAt(u8 byIndex);
    u16 GetNextFrameTime();
    /* Reads the frame at the read position; a frame larger than the frame
     * buffer is passed over (*pbDropped) and the next one taken. */
    u16 ReadCurrentFrame();
    u16 SkipBefore(u32 dwStartMs);
    u16 SeekKeyFrame(u32 dwStartMs, u32 dwPacket);
    u16 EndOfFrames(u16 wRet, const char *szWhere);
    void OnTimer();
    u32 Now() const;
    bool ArmTimer(u32 dwDelay, BOOL bTakeLock);
    void RemoveTimers();
    /* bUnits: the durations with their unit, as the writer prints them. */
    void PrintFileProperty(bool bUnits = false);
    void DeliverEmptyFrame();
    /* The end-of-data step: the state and one more callback. */
    void EndDelivery(u16 wRet);
    u16 WriteQmzHeader(const TQmzFileHeader *ptQmz);
    /* Position of a stream in the Data Object's stream table, or -1. */
    s32 DataPosition(const TAsfStreamNode *ptNode) const;
    u16 FillHeaderRecords(u64 *pqwTotal, u32 *pdwCount);
    u16 SerialiseHeader(u64 *pqwEnd);
    u16 WriteSimpleIndexes();
    void FreeWriteContent();

    /* header objects and data */
    CVxvASFTopHeaderObject m_tTopHeader;
    CVxvASFFilePropertiesObject m_tFileProperties;
    CVxvASFStreamBitratePropertiesObject m_tBitrate;
    CVxvASFHeaderExtensionObject m_tHeaderExtension;
    CVxvASFStreamPropertiesObject m_tStreamProperties;
    CVxvIndexParameterObject m_tIndexParameters;
    CVxvASFUserInfoObject m_tUserInfo;
    CVxvASFErrorCorrectionObject m_tErrorCorrection;
    CVxvASFContentDescriptionObject m_tContentDescription;
    CVxvASFPaddingObject m_tPadding;
    CVxvASFDataObject m_tDataObject;
    CVxvASFSimpleIndexObject m_atSimpleIndex[2];

    u32 m_dwLastWriteError;
    u32 m_dwIndexWriteError;
    u16 m_wDumpFlag;
    u16 m_wHeaderParsed;
    u16 m_wHasFileProperties;
    u16 m_wHasHeaderExtension;
    u16 m_wHasStreamProperties;
    u16 m_wHasBitrate;
    u16 m_wHasErrorCorrection;
    u16 m_wHasContentDescription;
    u16 m_wGenerateSimpleIndex;
    u16 m_wEndWritten;
    u16 m_wVideoIndexCount;
    TAsfIndexSpecifier m_atIndexSpecifiers[ASF_MAX_VIDEO_STREAMS];
    FILE *m_pfRead;
    FILE *m_pfWrite;
    TQmzFileHeader m_tQmz;
    u32 m_dwDebugLevel;
    u64 m_qwHeaderSize;
    u32 m_dwHeaderObjectCount;
    u8 *m_pbyHeader;
    u32 m_dwHeaderCapacity;
    TASFFileProperty m_tFileProperty;
    TContentDescription m_tWriteContent;
    u16 m_wStreamCount;
    TAsfStreamNode *m_ptFirstStream;
    TAsfStreamNode *m_ptLastStream;
    u16 m_wPaused;
    u16 m_wStopped;
    std::atomic<u16> m_wPlayState;
    u32 m_dwStartTick;
    u32 m_dwFirstFrameTime;
    double m_dMediaClock;
    u8 *m_pbyFrameBuffer;
    TFrameData *m_ptFrame;
    void *m_pUser;
    TFrameCallback m_pfCallback;
    ULX_SEM_HANDLE m_hSem;
    double m_dRateFactor;
    u16 m_wRateMode;
    u32 m_dwPreviousFrameTime;
    u8 m_byCurrentStream;
    u32 m_dwCurrentMediaObject;
    u32 m_dwNextFrameTime;
    u32 m_dwNextKeyFrame;
    u32 m_dwNextFrameSize;
    s32 m_nGap;
    std::atomic<TTimerNode *> m_pTimer;
};

#endif
