/*
 * The MP4 recording reader behind IVxmFileReader: one movie per open file,
 * answering the stream and file questions from it and handing the base
 * reader its frames in time order across tracks. Every call but the two
 * frame slots takes the reader's lock; those run under the base's hold.
 */
#ifndef MEDIAFILE_VXMMP4READER_H
#define MEDIAFILE_VXMMP4READER_H

#include "reader/vxmbasereader.h"

class CReaderMovie;

class CVxmMp4FileReader : public CVxmBaseFileReader {
public:
    /* bEngineCopy: the player engine's copy (see CReaderMovie). */
    explicit CVxmMp4FileReader(bool bEngineCopy = false, CVxmTimerMgr *pTimerMgr = nullptr);
    ~CVxmMp4FileReader() override;

    u16 CloudOpen(void *pContext, const char *szPath, TFrameCallback pfCallback, void *pUser,
                  void *pPrivateHeader) override;
    u16 Open(const char *szPath, TFrameCallback pfCallback, void *pUser, TQmzFileHeader *ptQmzHeader) override;
    u16 GetASFFileProPerty(TASFFileProperty *ptProperty) override;
    u16 GetStreamTotal(u16 *pwCount) override;
    u16 CopyRight(u32 *pdwFlag) override;
    u16 GetStreamPropertyRelativeFieldLenth(u8 byIndex, u16 *pwStreamType, u32 *pdwErrorCorrectionLen,
                                            u16 *pwCodecDataLen) override;
    u16 GetStreamPropertyByIndex(u8 byIndex, TStreamProperty *ptProperty) override;
    u16 Start(u32 dwStartMs, BOOL bCallback, BOOL bKeyFrame) override;
    u16 Close() override;
    u16 GetLastKeyFrameTime(u32 *pdwMs) override;
    u16 GetLastVideoFrameTime(u32 *pdwMs) override;

    u16 GetNextFrameTime(u32 *pdwMs) override;
    u16 GetNextFrameData() override;

    /* For tests: the open movie, null when closed. */
    CReaderMovie *Movie() const { return m_pMovie; }

private:
    u16 OpenLocked(const char *szPath, TFrameCallback pfCallback, void *pUser);

    CReaderMovie *m_pMovie;
    bool m_bEngineCopy;
};

#endif
