// The exported file API: each call checks its handle and pointers, logs a
// fixed text for a missing one, and forwards to one reader or writer slot.
#include "mediastowdll.h"

#include <new>

#include "api/vxmhandles.h"
#include "api/vxmstartup.h"
#include "common/mfdebug.h"
#include "mediafile/mfcodes.h"
#include "mp4/vxmmp4writer.h"

namespace {

const u32 API_NULL = MF_ERR_WRITE; /* 11: a null or unknown handle, a missing argument */

// Gives every missing handle or argument the same result; a null text makes the refusal silent.
// Printing through "%s" keeps a percent sign in the text from being read as a format.
u32 Refused(const char *szText)
{
    if (szText) {
        MfPrint("%s", szText);
    }
    return API_NULL;
}

// The local shared_ptr keeps the writer alive while fn runs, even if another thread releases the
// handle meanwhile. It covers lifetime only: no lock is held here around fn, so calls on one
// handle can overlap.
template <class F> u32 WithWriter(u32 dwHandle, const char *szText, F fn)
{
    std::shared_ptr<IVxmFileWriter> p = VxmWriterHandles().Find(dwHandle);
    return p ? (u32)fn(*p) : Refused(szText);
}

template <class F> u32 WithReader(u32 dwHandle, const char *szText, F fn)
{
    std::shared_ptr<IVxmFileReader> p = VxmReaderHandles().Find(dwHandle);
    // The reader's u16 code is widened to u32; an unknown handle skips fn and yields API_NULL.
    return p ? (u32)fn(*p) : Refused(szText);
}

/* A writer made by the factory is opened; a failed open leaves nothing behind. */
u32 OpenWriter(u16 wMade, IVxmFileWriter *pWriter, const char *szPath, void *pOptions, u32 dwCreateTime,
               u32 *pdwHandle)
{
    *pdwHandle = 0;
    // The factory's code is passed through. pWriter is still null in this case, so there is
    // nothing to free.
    if (wMade != MF_OK) {
        return wMade;
    }
    u16 wRet = pWriter->Open(szPath, pOptions, dwCreateTime);
    // Until Add runs, the raw pointer belongs to this function, so the failure path has to close
    // and delete it itself. After Add the table owns the writer and nothing here may delete it.
    if (wRet != MF_OK) {
        pWriter->Close();
        delete pWriter;
        return wRet;
    }
    *pdwHandle = VxmWriterHandles().Add(pWriter);
    return MF_OK;
}

/* The object is closed and destroyed; bReport: a failed close is returned. */
template <class I> u32 Release(CVxmHandles<I> &tHandles, u32 dwHandle, const char *szText, bool bReport = false)
{
    // The object is destroyed with its last shared_ptr. A call still running in WithWriter or
    // WithReader holds its own, so the object then outlives this function until that call returns.
    std::shared_ptr<I> p = tHandles.Take(dwHandle);
    if (!p) {
        return Refused(szText);
    }
    u16 wRet = p->Close();
    // Close runs either way; bReport decides only whether its code is seen. If Close returns 11,
    // File_Close returns 11, while the two release calls, which leave bReport false, return MF_OK.
    return bReport ? wRet : (u32)MF_OK;
}

} // namespace

// The table is built on the first call, which the language makes safe between threads and
// independent of the order in which files initialise their globals.
CVxmHandles<IVxmFileWriter> &VxmWriterHandles()
{
    static CVxmHandles<IVxmFileWriter> s_tHandles;
    return s_tHandles;
}

// Readers have a table of their own, so a handle from File_Open means nothing to the reader calls,
// which search here, and the other way round.
CVxmHandles<IVxmFileReader> &VxmReaderHandles()
{
    static CVxmHandles<IVxmFileReader> s_tHandles;
    return s_tHandles;
}

// The extension of szPath picks the writer. With null arguments *pdwHandle is left untouched; on
// later failures OpenWriter has set it to 0.
uint32_t VxmFile_Open(const char *szPath, void *pOptions, uint32_t dwCreateTime, uint32_t *pdwHandle)
{
    if (!szPath || !pdwHandle) {
        return Refused("[mediastow]VxmFile_Open error\n");
    }
    IVxmFileWriter *p = nullptr;
    u16 wMade = IVxmFileWriter::CreateNew(szPath, &p);
    return OpenWriter(wMade, p, szPath, pOptions, dwCreateTime, pdwHandle);
}

// dwType picks the writer and the extension is ignored: "clip.dat" with type 1 is written as MP4.
// The path matters only to the writer's Open.
uint32_t VxmFile_OpenByType(const char *szPath, void *pOptions, uint32_t dwCreateTime, uint32_t *pdwHandle,
                            uint32_t dwType)
{
    if (!szPath || !pdwHandle) {
        return Refused("[mediastow]File_Open error\n");
    }
    IVxmFileWriter *p = nullptr;
    u16 wMade = IVxmFileWriter::CreateNewByType(dwType, &p);
    return OpenWriter(wMade, p, szPath, pOptions, dwCreateTime, pdwHandle);
}

uint32_t File_Open(const char *szPath, void *pOptions, uint32_t *pdwHandle)
{
    if (!szPath || !pdwHandle) {
        return Refused("[mediastow]File_Open error\n");
    }
    IVxmFileWriter *p = nullptr;
    u16 wMade = IVxmFileWriter::CreateNew(szPath, &p);
    // This is VxmFile_Open with a creation time of 0.
    return OpenWriter(wMade, p, szPath, pOptions, 0, pdwHandle);
}

uint32_t File_SetASFFileProperty(TASFFileProperty *ptProperty, uint32_t dwHandle)
{
    const char *sz = "[mediastow]File_SetASFFileProperty  error\n";
    if (!ptProperty) {
        return Refused(sz);
    }
    // Capturing by reference is fine because WithWriter runs the lambda before this function
    // returns. The other calls in this file rely on the same.
    return WithWriter(dwHandle, sz, [&](IVxmFileWriter &w) { return w.SetASFFileProperty(ptProperty); });
}

uint32_t File_SetContentProperty(TContentDescription *ptContent, uint32_t dwHandle)
{
    const char *sz = "[mediastow]File_SetContentProperty error\n";
    if (!ptContent) {
        return Refused(sz);
    }
    return WithWriter(dwHandle, sz, [&](IVxmFileWriter &w) { return w.SetContentProperty(ptContent); });
}

uint32_t File_AddStream(TStreamProperty *ptProperty, uint32_t dwHandle)
{
    const char *sz = "[mediastow]File_AddStream error\n";
    if (!ptProperty) {
        return Refused(sz);
    }
    return WithWriter(dwHandle, sz, [&](IVxmFileWriter &w) { return w.AddStream(ptProperty); });
}

uint32_t File_SetMp4MdatSize(uint32_t dwSize, uint32_t dwHandle)
{
    // With a null text an unknown handle is refused without a log line; File_SetMp4BufferSize does
    // the same.
    return WithWriter(dwHandle, nullptr, [&](IVxmFileWriter &w) { return w.SetMp4MdatSize(dwSize); });
}

uint32_t File_SetMp4BufferSize(uint32_t dwSize, uint32_t dwHandle)
{
    return WithWriter(dwHandle, nullptr, [&](IVxmFileWriter &w) { return w.SetMp4BufferSize(dwSize); });
}

uint32_t File_BeginWriting(uint32_t dwHandle)
{
    return WithWriter(dwHandle, "[mediastow] File_BeginWriting error\n",
                      [&](IVxmFileWriter &w) { return w.BeginWriting(); });
}

uint32_t File_WriteSample(uint8_t byStreamNumber, const uint8_t *pbyData, uint32_t dwSize, uint32_t bKeyFrame,
                          uint32_t dwTimeStamp, uint32_t dwDuration, uint64_t *pqwFilePos, uint32_t dwHandle)
{
    // The sample is checked before the handle is looked up, and with MF_ERR_BAD_ARG instead of
    // API_NULL. A null pbyData on an unknown handle therefore gives MF_ERR_BAD_ARG.
    if (!pbyData) {
        MfPrint("[mediastow]File_WriteSample error\n");
        return MF_ERR_BAD_ARG;
    }
    if (dwSize == 0) {
        MfPrint("[mediastow]File_WriteSample Data size is 0!\n");
        return MF_ERR_BAD_ARG;
    }
    return WithWriter(dwHandle, "[mediastow]File_WriteSample error\n", [&](IVxmFileWriter &w) {
        // pqwFilePos and bKeyFrame reach the writer as given; neither is checked or normalised
        // here.
        return w.WriteSample(byStreamNumber, pbyData, dwSize, bKeyFrame, dwTimeStamp, dwDuration, pqwFilePos);
    });
}

uint32_t File_EndWriting(uint32_t dwHandle)
{
    // The handle stays in the table after this call, so File_Close is still needed to destroy the
    // writer.
    return WithWriter(dwHandle, "[mediastow]File_EndWriting error\n",
                      [&](IVxmFileWriter &w) { return w.EndWriting(); });
}

uint32_t File_Close(uint32_t dwHandle)
{
    /* A recording whose last bytes did not reach the disk is not reported as closed well. */
    return Release(VxmWriterHandles(), dwHandle, "[mediastow]File_Close error\n", true);
}

// From here on the writer calls take the handle first, while the setters above take it last. Both
// arguments are uint32_t, so swapped ones compile without an error.
uint32_t File_AddDropFrameTime(uint32_t dwHandle, uint32_t dwValue)
{
    return WithWriter(dwHandle, "[mediastow]File_AddDropFrameTime error\n",
                      [&](IVxmFileWriter &w) { return w.AddDropFrameTime(dwValue); });
}

uint32_t File_SetMoovFreq(uint32_t dwHandle, uint32_t dwValue)
{
    return WithWriter(dwHandle, "[mediastow]File_SetMoovFreq error\n",
                      [&](IVxmFileWriter &w) { return w.SetMoovFreq(dwValue); });
}

uint32_t File_UpdateIndex(uint32_t dwHandle)
{
    return WithWriter(dwHandle, "[mediastow]File_UpdateIndex error\n",
                      [&](IVxmFileWriter &w) { return w.UpdateIndex(); });
}

// Starts the sequence File_Create_FixFile, File_FixFile, File_Release_FixFile. The writer is
// stored without Open being called, since the file names arrive only with File_FixFile.
uint32_t File_Create_FixFile(uint32_t *pdwHandle)
{
    if (!pdwHandle) {
        return Refused("[mediastow]File_Create_FixFile error\n");
    }
    *pdwHandle = 0;
    // The MP4 writer is made directly, as there is neither a path nor a type number to choose by.
    IVxmFileWriter *p = new (std::nothrow) CVxmMp4FileWriter();
    if (!p) {
        return MF_ERR_NO_MEMORY;
    }
    *pdwHandle = VxmWriterHandles().Add(p);
    return MF_OK;
}

uint32_t File_FixFile(uint32_t dwHandle, const char *szFileName, const char *szMoovName)
{
    const char *sz = "[mediastow]File_FixFile error !\n";
    if (!szFileName || !szMoovName) {
        return Refused(sz);
    }
    return WithWriter(dwHandle, sz, [&](IVxmFileWriter &w) { return w.FixFile(szFileName, szMoovName); });
}

uint32_t File_Release_FixFile(uint32_t dwHandle)
{
    // The fix handle lives in the same table as the recording handles. A failed Close is not
    // reported here, unlike in File_Close.
    return Release(VxmWriterHandles(), dwHandle, "[mediastow] File_Release_FixFile!\n");
}

// The path only selects the reader class; nothing is opened yet. File_Open_Read must follow with
// the path again, and File_Release_Read ends the handle's life.
uint32_t File_Create_Read(const char *szPath, uint32_t *pdwHandle)
{
    if (!szPath || !pdwHandle) {
        return Refused("[mediastow] File_Create_Read error\n");
    }
    *pdwHandle = 0;
    IVxmFileReader *p = nullptr;
    u16 wRet = IVxmFileReader::CreateNew(szPath, &p);
    // Only a reader that was really made gets a handle; otherwise *pdwHandle stays 0 and the
    // factory's code is returned.
    if (wRet == MF_OK) {
        *pdwHandle = VxmReaderHandles().Add(p);
    }
    return wRet;
}

// As File_Create_Read, but for names whose extension does not tell the format; the path is first
// given in File_Open_Read.
uint32_t File_Create_ReadByType(uint32_t dwType, uint32_t *pdwHandle)
{
    if (!pdwHandle) {
        return Refused("[mediastow] File_Create_Read error\n");
    }
    *pdwHandle = 0;
    IVxmFileReader *p = nullptr;
    u16 wRet = IVxmFileReader::CreateNewByType(dwType, &p);
    if (wRet == MF_OK) {
        *pdwHandle = VxmReaderHandles().Add(p);
    }
    return wRet;
}

uint32_t File_Open_Read(const char *szPath, TFrameCallback pfCallback, void *pUser, TQmzFileHeader *ptHeader,
                        uint32_t dwHandle)
{
    const char *sz = "[mediastow]File_Open_Read error\n";
    if (!szPath) {
        return Refused(sz);
    }
    return WithReader(dwHandle, sz, [&](IVxmFileReader &r) {
        // Only the low 16 bits of the reader's result are returned, matching the u16 codes of the
        // other calls: 0x0001000B comes back as 0x000B, which is 11. pfCallback, pUser and
        // ptHeader are passed on unchecked.
        return (u16)(r.Open(szPath, pfCallback, pUser, ptHeader) & 0xFFFF);
    });
}

uint32_t File_GetASFFileProPerty(TASFFileProperty *ptProperty, uint32_t dwHandle)
{
    // Only the handle is checked at this level; ptProperty reaches the reader as given.
    return WithReader(dwHandle, "[mediastow]File_GetASFFileProPerty error\n",
                      [&](IVxmFileReader &r) { return r.GetASFFileProPerty(ptProperty); });
}

uint32_t File_CopyRight(uint32_t *pdwFlag, uint32_t dwHandle)
{
    return WithReader(dwHandle, "[mediastow]File_CopyRight error\n",
                      [&](IVxmFileReader &r) { return r.CopyRight(pdwFlag); });
}

uint32_t File_GetStreamTotal(uint16_t *pwCount, uint32_t dwHandle)
{
    return WithReader(dwHandle, "[mediastow]File_GetStreamTotal error\n",
                      [&](IVxmFileReader &r) { return r.GetStreamTotal(pwCount); });
}

uint32_t File_GetStreamPropertyRelativeFieldLenth(uint8_t byIndex, uint16_t *pwStreamType,
                                                  uint32_t *pdwErrorCorrectionLen, uint16_t *pwCodecDataLen,
                                                  uint32_t dwHandle)
{
    return WithReader(dwHandle, "[mediastow]File_GetStreamPropertyRelativeFieldLenth  error\n",
                      [&](IVxmFileReader &r) {
                          return r.GetStreamPropertyRelativeFieldLenth(byIndex, pwStreamType, pdwErrorCorrectionLen,
                                                                       pwCodecDataLen);
                      });
}

uint32_t File_GetStreamPropertyByIndex(uint8_t byIndex, TStreamProperty *ptProperty, uint32_t dwHandle)
{
    const char *sz = "[mediastow] File_GetStreamPropertyByIndex error\n";
    // The output pointer is tested before the handle is looked up, so a null one never reaches the
    // reader.
    if (!ptProperty) {
        return Refused(sz);
    }
    return WithReader(dwHandle, sz,
                      [&](IVxmFileReader &r) { return r.GetStreamPropertyByIndex(byIndex, ptProperty); });
}

uint32_t File_SetPlayRate(uint32_t dwMode, uint32_t dwFactor, uint32_t dwHandle)
{
    return WithReader(dwHandle, "[mediastow]File_SetPlayRate error\n",
                      [&](IVxmFileReader &r) { return r.SetPlayRate(dwMode, dwFactor); });
}

uint32_t File_Start(uint32_t dwStartMs, uint32_t dwHandle, uint32_t bCallback, uint32_t bKeyFrame)
{
    return WithReader(dwHandle, "[mediastow]File_Start error\n", [&](IVxmFileReader &r) {
        // Any nonzero flag becomes exactly TRUE, so a caller's 5 reaches the reader as TRUE. The
        // handle is the second argument here, not the last.
        return r.Start(dwStartMs, bCallback ? TRUE : FALSE, bKeyFrame ? TRUE : FALSE);
    });
}

uint32_t File_GetNextFrame(uint16_t *pwPlayState, TFrameData **pptFrame, uint32_t dwHandle)
{
    const char *sz = "[mediastow] File_GetNextFrame error\n";
    // Both outputs are required, and a refusal here leaves them unwritten.
    if (!pwPlayState || !pptFrame) {
        return Refused(sz);
    }
    return WithReader(dwHandle, sz, [&](IVxmFileReader &r) { return r.GetNextFrame(pwPlayState, pptFrame); });
}

uint32_t File_GetLastKeyFrameTime(uint32_t *pdwMs, uint32_t dwHandle)
{
    return WithReader(dwHandle, "[mediastow]File_GetLastKeyFrameTime error\n",
                      [&](IVxmFileReader &r) { return r.GetLastKeyFrameTime(pdwMs); });
}

uint32_t File_GetLastVideoFrameTime(uint32_t *pdwMs, uint32_t dwHandle)
{
    return WithReader(dwHandle, "[mediastow]File_GetLastVideoFrameTime error\n",
                      [&](IVxmFileReader &r) { return r.GetLastVideoFrameTime(pdwMs); });
}

uint32_t File_Pause(uint32_t dwHandle)
{
    return WithReader(dwHandle, "[mediastow]File_Pause error\n", [&](IVxmFileReader &r) { return r.Pause(); });
}

uint32_t File_Resume(uint32_t dwHandle)
{
    return WithReader(dwHandle, "[mediastow]File_Resume error\n", [&](IVxmFileReader &r) { return r.Resume(); });
}

uint32_t File_Stop(uint32_t dwHandle)
{
    return WithReader(dwHandle, "[mediastow]File_Stop error\n", [&](IVxmFileReader &r) { return r.Stop(); });
}

uint32_t File_Close_Read(uint32_t dwHandle)
{
    // Closes the reader but keeps its handle and object, unlike File_Close, which ends a writer in
    // one step. File_Release_Read must still follow and calls Close again, so a reader's Close has
    // to accept being called twice.
    return WithReader(dwHandle, "[mediastow] File_Close_Read error\n", [&](IVxmFileReader &r) { return r.Close(); });
}

uint32_t File_Release_Read(uint32_t dwHandle)
{
    // For a known handle the result is MF_OK whatever Close returned; a second release of the same
    // handle is meant to end in the refusal.
    return Release(VxmReaderHandles(), dwHandle, "[mediastow] File_Release_Read error\n");
}

void File_VxmFileStartUp(void)
{
    VxmFileStartUp();
}

void File_VxmFileCleanUp(void)
{
    VxmFileCleanUp();
}
