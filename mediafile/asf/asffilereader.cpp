/*
 * Puts a file-reading interface in front of one CVxvASFFile engine and adds library, argument and
 * semaphore checks to its calls. Open closes whatever was open, creates the engine on first use,
 * lists it in the debug file table and has it read the path. Playback calls such as Start and
 * GetNextFrame then go through Run, which checks the engine before it takes the semaphore and
 * calls it. Close unlists and closes the engine but keeps the object for the next Open; the
 * destructor deletes it.
 */
#include "asf/asffilereader.h"

#include <string.h>

#include "asf/asfclassguard.h"
#include "asf/asffiletable.h"
#include "asf/asfobjectunit.h"

namespace {
const char *const READER_ENGINE = "ASFFile handle in file reader";
}

CVxvASFFileReader::CVxvASFFileReader() : m_pFile(nullptr), m_wPrintLevel(900), m_hSem(nullptr), m_bSemCreated(0)
{
    m_bSemCreated = UlxSemBCreate(&m_hSem) ? 1 : 0;
    // The handle goes back to null on failure, so the destructor does not delete a semaphore that
    // was never created.
    if (!m_bSemCreated) {
        m_hSem = nullptr;
    }
}

CVxvASFFileReader::~CVxvASFFileReader()
{
    Close();
    if (m_hSem) {
        UlxSemDelete(m_hSem);
    }
    if (m_pFile) {
        // Close returns early when the library is not started and then leaves the table alone, so
        // the entry is removed here as well. It must be gone before the delete, or a debug command
        // could reach a freed engine.
        AsfFileTableRemove(m_pFile);
        delete m_pFile;
    }
}

// m_pFile is passed as it stands, null before the first Open, so AsfClassCheck has to reject null:
// callers dereference m_pFile once this returns MF_OK.
u16 CVxvASFFileReader::Check() const
{
    return AsfClassCheck(m_pFile, READER_ENGINE);
}

// The check comes first and its code is returned without taking the semaphore. On success the hold
// lasts until fn has returned, so fn must not call a method that takes the hold itself, such as
// Close.
template <class F> u16 CVxvASFFileReader::Run(F fn)
{
    u16 wRet = Check();
    if (wRet != MF_OK) {
        return wRet;
    }
    CAsfClassHold tHold(m_hSem);
    return fn();
}

u16 CVxvASFFileReader::Open(const char *szPath, TFrameCallback pfCallback, void *pUser, TQmzFileHeader *ptQmzHeader)
{
    if (!AsfLibStarted()) {
        return MF_ERR_ASF_NOT_STARTED;
    }
    if (!szPath) {
        MfPrint("argument [%s] pointer is null\n", "filename in file reader Open() function");
        return ASF_ERR_NO_ENGINE;
    }
    if (!m_bSemCreated) {
        MfPrint("sem create fail!!!!\n");
    }
    // Close takes the hold itself, so it runs before the hold below. If it fails, nothing new is
    // opened.
    u16 wRet = Close();
    if (wRet != MF_OK) {
        return wRet;
    }
    CAsfClassHold tHold(m_hSem);
    // An engine left from an earlier Open is reused; allocation happens only the first time or
    // after an earlier allocation failed.
    if (!m_pFile) {
        m_pFile = AsfNewEngine("[asflib 76 ] class CVxvASFFile new *** mem: %d at tick:%d\n");
        if (!m_pFile) {
            return MF_ERR_NO_MEMORY;
        }
    }
    AsfFileTableAdd(m_pFile, szPath);
    wRet = m_pFile->ReadOpen(szPath, m_wPrintLevel, ptQmzHeader);
    // SetFrameCallback takes no hold of its own, so it can be called here while the semaphore is
    // held. Its result replaces that of ReadOpen, and without a callback it is not called at all.
    if (wRet == MF_OK && pfCallback) {
        return SetFrameCallback(pUser, pfCallback);
    }
    return wRet;
}

u16 CVxvASFFileReader::CloudOpen(void *pContext, const char *szPath, TFrameCallback pfCallback, void *pUser,
                                 void *pPrivateHeader)
{
    (void)pContext;
    // The text is matched anywhere in the path, not just at its start. A null path skips this test
    // and is turned down by Open.
    if (szPath && strstr(szPath, "cloud://")) {
        MfPrint("[CVxvASFFileReader::CloudOpen] not support read file in cloud!!\n");
        return 2;
    }
    // pPrivateHeader is cast without a check, so a caller that passes one must pass a
    // TQmzFileHeader.
    u16 wRet = Open(szPath, pfCallback, pUser, static_cast<TQmzFileHeader *>(pPrivateHeader));
    if (wRet != MF_OK) {
        MfPrint("[CVxvASFFileReader::CloudOpen] Open() Error, wRet = %d\n", wRet);
    }
    return wRet;
}

// Closing with no engine yet succeeds, which lets Open call this every time. The table entry goes
// first, so debug commands no longer find the engine while it closes.
u16 CVxvASFFileReader::Close()
{
    if (!AsfLibStarted()) {
        return MF_ERR_ASF_NOT_STARTED;
    }
    CAsfClassHold tHold(m_hSem);
    if (m_pFile) {
        AsfFileTableRemove(m_pFile);
        return m_pFile->Close();
    }
    return MF_OK;
}

u16 CVxvASFFileReader::SetFrameCallback(void *pUser, TFrameCallback pfCallback)
{
    u16 wRet = Check();
    return wRet != MF_OK ? wRet : m_pFile->SetFrameCallback(pUser, pfCallback);
}

u16 CVxvASFFileReader::GetASFFileProPerty(TASFFileProperty *ptProperty)
{
    return Run([&] { return m_pFile->GetASFFileProperty(ptProperty); });
}

u16 CVxvASFFileReader::GetStreamTotal(u16 *pwCount)
{
    u16 wRet = Check();
    if (wRet != MF_OK) {
        return wRet;
    }
    if (!pwCount) {
        return MF_ERR_BAD_ARG;
    }
    *pwCount = 0;
    CAsfClassHold tHold(m_hSem);
    // The engine's own result is not passed on: the caller gets MF_OK, and the 0 stored above if
    // the engine writes no count.
    m_pFile->GetStreamTotal(pwCount);
    return MF_OK;
}

u16 CVxvASFFileReader::GetStreamPropertyRelativeFieldLenth(u8 byIndex, u16 *pwStreamType,
                                                           u32 *pdwErrorCorrectionLen, u16 *pwCodecDataLen)
{
    u16 wRet = Check();
    if (wRet != MF_OK) {
        return wRet;
    }
    if (!pwStreamType || !pdwErrorCorrectionLen || !pwCodecDataLen) {
        return ASF_ERR_NO_ENGINE;
    }
    CAsfClassHold tHold(m_hSem);
    return m_pFile->GetStreamPropertyRelativeFieldLenth(byIndex, pwStreamType, pdwErrorCorrectionLen,
                                                        pwCodecDataLen);
}

u16 CVxvASFFileReader::GetStreamPropertyByIndex(u8 byIndex, TStreamProperty *ptProperty)
{
    return Run([&] { return m_pFile->GetStreamPropertyByIndex(byIndex, ptProperty); });
}

u16 CVxvASFFileReader::SetPlayRate(u32 dwMode, u32 dwFactor)
{
    return Run([&] { return m_pFile->SetPlayRate(dwMode, dwFactor); });
}

u16 CVxvASFFileReader::Start(u32 dwStartMs, BOOL bCallback, BOOL bKeyFrame)
{
    return Run([&] { return m_pFile->Start(dwStartMs, bCallback, bKeyFrame); });
}

u16 CVxvASFFileReader::GetNextFrame(u16 *pwPlayState, TFrameData **pptFrame)
{
    return Run([&] { return m_pFile->GetNextFrame(pwPlayState, pptFrame); });
}

u16 CVxvASFFileReader::Pause()
{
    return Run([&] { return m_pFile->Pause(); });
}

u16 CVxvASFFileReader::Resume()
{
    return Run([&] { return m_pFile->Resume(); });
}

u16 CVxvASFFileReader::Stop()
{
    return Run([&] { return m_pFile->Stop(); });
}

u16 CVxvASFFileReader::GetHeaderObjectCount(u32 *pdwCount)
{
    u16 wRet = Check();
    if (wRet != MF_OK) {
        return wRet;
    }
    if (!pdwCount) {
        return MF_ERR_BAD_ARG;
    }
    CAsfClassHold tHold(m_hSem);
    m_pFile->GetHeaderObjectCount(pdwCount);
    return MF_OK;
}

u16 CVxvASFFileReader::WaitIdle(u32 dwArg1, u32 dwArg2)
{
    (void)dwArg1;
    (void)dwArg2;
    // No engine work is done; the call passes the check, takes the semaphore once and lets it go.
    return Run([] { return (u16)MF_OK; });
}

u16 CVxvASFFileReader::GetErrorCorrectionType(u16 *pwType)
{
    return Run([&] { return m_pFile->GetErrorCorrectionType(pwType); });
}

u16 CVxvASFFileReader::GetErrorCorrectionDataLength(u32 *pdwLen)
{
    return Run([&] {
        if (!pdwLen) {
            // Both returns of the lambda must have one type for its return type to be deduced,
            // hence the cast to u16.
            return (u16)MF_ERR_BAD_ARG;
        }
        *pdwLen = 0;
        return m_pFile->GetErrorCorrectionDataLength(pdwLen);
    });
}

u16 CVxvASFFileReader::GetErrorCorrectionData(u8 *pbyBuf, u32 dwLen)
{
    return Run([&] { return m_pFile->GetErrorCorrectionData(pbyBuf, dwLen); });
}

u16 CVxvASFFileReader::SetPrintLevel(u16 wLevel)
{
    u16 wRet = Check();
    if (wRet != MF_OK) {
        return wRet;
    }
    // The level is kept here as well as in the engine because Open hands it to ReadOpen again for
    // the next file.
    m_wPrintLevel = wLevel;
    m_pFile->SetPrintLevel(wLevel);
    return MF_OK;
}

u16 CVxvASFFileReader::DumpDataObjectTOC()
{
    u16 wRet = Check();
    if (wRet != MF_OK) {
        return wRet;
    }
    m_pFile->DumpDataObjectTOC();
    return MF_OK;
}

const char *CVxvASFFileReader::GetErrorText(u16 wCode)
{
    return AsfErrorText(wCode);
}

void CVxvASFFileReader::PrintHex(const void *pData, u32 dwLen)
{
    AsfPrintHex(static_cast<const u8 *>(pData), dwLen);
}

// Needs the started library but no open file, so it neither checks the engine nor takes the
// semaphore.
u16 CVxvASFFileReader::GetMediaTypeByCodecID(u8 byStreamType, u32 dwCodecId, u8 *pbyOut)
{
    if (!AsfLibStarted()) {
        return MF_ERR_ASF_NOT_STARTED;
    }
    return AsfMediaTypeByCodecID(byStreamType, dwCodecId, pbyOut);
}

u16 CVxvASFFileReader::GetContentDescriptionLength(u16 *pwTitle, u16 *pwAuthor, u16 *pwCopyright,
                                                   u16 *pwDescription)
{
    u16 wRet = Check();
    if (wRet != MF_OK) {
        return wRet;
    }
    if (!pwTitle || !pwAuthor || !pwCopyright || !pwDescription) {
        return ASF_ERR_NO_ENGINE;
    }
    CAsfClassHold tHold(m_hSem);
    return m_pFile->GetContentDescriptionLength(pwTitle, pwAuthor, pwCopyright, pwDescription);
}

u16 CVxvASFFileReader::GetContentDescription(TContentDescription *ptContent)
{
    return Run([&] { return m_pFile->GetContentDescription(ptContent); });
}

u16 CVxvASFFileReader::GetLastVideoFrameTime(u32 *pdwMs)
{
    return Run([&] {
        if (!pdwMs) {
            return (u16)MF_ERR_BAD_ARG;
        }
        // The engine reports 64 bits and the caller receives the low 32, enough for 4294967295 ms
        // or about 49 days. Starting from 0 gives the caller a defined value even when the engine
        // call fails.
        u64 qwMs = 0;
        u16 w = m_pFile->GetLastVideoFrameTime(&qwMs);
        *pdwMs = (u32)qwMs;
        return w;
    });
}
