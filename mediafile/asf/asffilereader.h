/* ASF recordings read through IVxmFileReader: a thread-safe shell over one
 * CVxvASFFile engine. */
#ifndef MEDIAFILE_ASFFILEREADER_H
#define MEDIAFILE_ASFFILEREADER_H

#include "mediafile/asfrecords.h"
#include "mediafile/vxmfileif.h"
#include "ulx/ulxbase.h"

/* A forward declaration is enough because the class holds only a pointer; users of this header do
   not pull in the engine. */
class CVxvASFFile;

/* Owns one engine and one semaphore for its whole life. Open must succeed before the playback and
   query calls have a file to work on, and the same object can be opened again after Close. */
class CVxvASFFileReader : public IVxmFileReader {
public:
    CVxvASFFileReader();
    ~CVxvASFFileReader() override;
    /* A copy would delete the same engine and semaphore twice, so copying is ruled out. */
    CVxvASFFileReader(const CVxvASFFileReader &) = delete;
    CVxvASFFileReader &operator=(const CVxvASFFileReader &) = delete;

    u16 CloudOpen(void *pContext, const char *szPath, TFrameCallback pfCallback, void *pUser,
                  void *pPrivateHeader) override;
    u16 Open(const char *szPath, TFrameCallback pfCallback, void *pUser, TQmzFileHeader *ptQmzHeader) override;
    u16 SetFrameCallback(void *pUser, TFrameCallback pfCallback) override;
    u16 GetASFFileProPerty(TASFFileProperty *ptProperty) override;
    u16 GetStreamTotal(u16 *pwCount) override;
    u16 GetStreamPropertyRelativeFieldLenth(u8 byIndex, u16 *pwStreamType, u32 *pdwErrorCorrectionLen,
                                            u16 *pwCodecDataLen) override;
    u16 GetStreamPropertyByIndex(u8 byIndex, TStreamProperty *ptProperty) override;
    u16 SetPlayRate(u32 dwMode, u32 dwFactor) override;
    u16 Start(u32 dwStartMs, BOOL bCallback, BOOL bKeyFrame) override;
    u16 GetNextFrame(u16 *pwPlayState, TFrameData **pptFrame) override;
    u16 Pause() override;
    u16 Resume() override;
    u16 Stop() override;
    u16 Close() override;
    u16 GetHeaderObjectCount(u32 *pdwCount) override;
    u16 WaitIdle(u32 dwArg1, u32 dwArg2) override;
    u16 GetErrorCorrectionType(u16 *pwType) override;
    u16 GetErrorCorrectionDataLength(u32 *pdwLen) override;
    u16 GetErrorCorrectionData(u8 *pbyBuf, u32 dwLen) override;
    u16 SetPrintLevel(u16 wLevel) override;
    u16 DumpDataObjectTOC() override;
    const char *GetErrorText(u16 wCode) override;
    void PrintHex(const void *pData, u32 dwLen) override;
    u16 GetMediaTypeByCodecID(u8 byStreamType, u32 dwCodecId, u8 *pbyOut) override;
    u16 GetContentDescriptionLength(u16 *pwTitle, u16 *pwAuthor, u16 *pwCopyright, u16 *pwDescription) override;
    u16 GetContentDescription(TContentDescription *ptContent) override;
    u16 GetLastVideoFrameTime(u32 *pdwMs) override;

private:
    /* The checks and the semaphore around one engine call. */
    template <class F> u16 Run(F fn);
    u16 Check() const;

    /* Null until the first Open, then kept across Close and later Opens until the destructor
       deletes it. */
    CVxvASFFile *m_pFile;
    /* Starts at 900, is changed by SetPrintLevel and is given to the engine at each ReadOpen. */
    u16 m_wPrintLevel;
    /* Null when creation failed; the destructor deletes it only when it is set. */
    ULX_SEM_HANDLE m_hSem;
    /* 1 when the constructor got its semaphore, otherwise 0. */
    u32 m_bSemCreated;
};

#endif
