/*
 * Wraps one ASF engine object so that a recording can be driven from several threads. Open creates
 * the engine on first use, enters it in the file table and starts the file. The calls that need an
 * open file then go through Run, which does the checks, holds the semaphore and forwards the work.
 * Close takes the engine out of the table but keeps it for the next Open, and the destructor
 * deletes it. Streams are added before BeginWriting, because that call writes the header that
 * describes them.
 */
#include "asf/asffilewriter.h"

#include "asf/asfclassguard.h"
#include "asf/asffiletable.h"
#include "asf/asfobjectunit.h"

namespace {
const char *const WRITER_ENGINE = "asf file in writer";
}

CVxvASFFileWriter::CVxvASFFileWriter() : m_hSem(nullptr), m_bSemCreated(0), m_bOpened(0), m_pFile(nullptr),
                                         m_wPrintLevel(900)
{
    m_bSemCreated = UlxSemBCreate(&m_hSem) ? 1 : 0;
    if (!m_bSemCreated) {
        m_hSem = nullptr;
    }
}

CVxvASFFileWriter::~CVxvASFFileWriter()
{
    Close();
    if (m_hSem) {
        UlxSemDelete(m_hSem);
    }
    if (m_pFile) {
        /* Close above left it when the library was not started. */
        AsfFileTableRemove(m_pFile);
        delete m_pFile;
    }
}

// The opened flag is read under the semaphore because Close clears it under the same one. A call
// that waited for Close to finish then gets ASF_ERR_NOT_OPENED and does not reach the engine.
template <class F> u16 CVxvASFFileWriter::Run(F fn)
{
    u16 wRet = AsfClassCheck(m_pFile, WRITER_ENGINE);
    if (wRet != MF_OK) {
        return wRet;
    }
    CAsfClassHold tHold(m_hSem);
    if (!m_bOpened) {
        return ASF_ERR_NOT_OPENED;
    }
    return fn();
}

u16 CVxvASFFileWriter::Open(const char *szPath, void *pOptions, u32 dwCreateTime)
{
    if (!AsfLibStarted()) {
        return MF_ERR_ASF_NOT_STARTED;
    }
    if (!szPath) {
        MfPrint("argument [%s] pointer is null\n", "filename in file writer");
        return ASF_ERR_NO_ENGINE;
    }
    if (!m_bSemCreated) {
        MfPrint("sem create fail!!!!\n");
    }
    // Close takes the same semaphore, so it runs before the hold below. It also ends a recording
    // left open by an earlier Open.
    Close();
    CAsfClassHold tHold(m_hSem);
    if (!m_pFile) {
        m_pFile = AsfNewEngine("[asflib 75 ] class CVxvASFFile new *** mem: %d at tick:%d\n");
        if (!m_pFile) {
            return MF_ERR_NO_MEMORY;
        }
    }
    // The engine is entered before WriteOpen and stays in the table if that fails. The next Close
    // removes it, since Close does not look at m_bOpened.
    AsfFileTableAdd(m_pFile, szPath);
    u16 wRet = m_pFile->WriteOpen(szPath, m_wPrintLevel, static_cast<TQmzFileHeader *>(pOptions));
    if (wRet == MF_OK) {
        m_bOpened = 1;
        // Every property but the creation date starts at zero. A later SetASFFileProperty hands
        // over a whole structure of its own.
        TASFFileProperty tProperty = {};
        tProperty.qwCreationDate = dwCreateTime;
        m_pFile->SetFileProperty(tProperty);
    }
    return wRet;
}

u16 CVxvASFFileWriter::Close()
{
    if (!AsfLibStarted()) {
        return MF_ERR_ASF_NOT_STARTED;
    }
    CAsfClassHold tHold(m_hSem);
    m_bOpened = 0;
    if (m_pFile) {
        AsfFileTableRemove(m_pFile);
        return m_pFile->Close();
    }
    return MF_OK;
}

u16 CVxvASFFileWriter::AddStream(TStreamProperty *ptProperty)
{
    return Run([&] { return m_pFile->AddStream(ptProperty); });
}

u16 CVxvASFFileWriter::BeginWriting()
{
    return Run([&] {
        u16 wRet = m_pFile->WriteHeadObject();
        return wRet == MF_OK ? m_pFile->BeginWriting() : wRet;
    });
}

u16 CVxvASFFileWriter::WriteSample(u8 byStreamNumber, const u8 *pbyData, u32 dwSize, u32 bKeyFrame,
                                   u32 dwTimeStamp, u32 dwDuration, u64 *pqwFilePos)
{
    return Run([&] {
        return m_pFile->WriteSample(byStreamNumber, pbyData, dwSize, bKeyFrame, dwTimeStamp, dwDuration, pqwFilePos);
    });
}

u16 CVxvASFFileWriter::EndWriting()
{
    return Run([&] { return m_pFile->EndWriting(); });
}

u16 CVxvASFFileWriter::SetASFFileProperty(TASFFileProperty *ptProperty)
{
    // Both results are cast to u16 because a lambda with several returns needs one type for all of
    // them.
    return Run([&] {
        if (!ptProperty) {
            return (u16)MF_ERR_BAD_ARG;
        }
        m_pFile->SetFileProperty(*ptProperty);
        return (u16)MF_OK;
    });
}

u16 CVxvASFFileWriter::SetContentProperty(TContentDescription *ptContent)
{
    return Run([&] { return m_pFile->SetContentDescriptionProperty(ptContent); });
}

u16 CVxvASFFileWriter::SetGenerateSimpleIndex(u16 wGenerate)
{
    return Run([&] {
        m_pFile->SetGenerateSimpleIndex(wGenerate);
        return (u16)MF_OK;
    });
}

u16 CVxvASFFileWriter::SetPrintLevel(u16 wLevel)
{
    u16 wRet = AsfClassCheck(m_pFile, WRITER_ENGINE);
    if (wRet != MF_OK) {
        return wRet;
    }
    // Kept here as well as in the engine, because Open passes m_wPrintLevel to WriteOpen each
    // time.
    m_wPrintLevel = wLevel;
    m_pFile->SetPrintLevel(wLevel);
    return MF_OK;
}

const char *CVxvASFFileWriter::GetErrorText(u16 wCode)
{
    return AsfErrorText(wCode);
}

void CVxvASFFileWriter::PrintHex(const void *pData, u32 dwLen)
{
    AsfPrintHex(static_cast<const u8 *>(pData), dwLen);
}

u16 CVxvASFFileWriter::DumpErrorCodes()
{
    u16 wRet = AsfClassCheck(m_pFile, WRITER_ENGINE);
    if (wRet != MF_OK) {
        return wRet;
    }
    m_pFile->DumpErrorCodes();
    return MF_OK;
}
