/* ASF recordings written through IVxmFileWriter: a thread-safe shell over one
 * CVxvASFFile engine. */
#ifndef MEDIAFILE_ASFFILEWRITER_H
#define MEDIAFILE_ASFFILEWRITER_H

#include "mediafile/asfrecords.h"
#include "mediafile/vxmfileif.h"
#include "ulx/ulxbase.h"

class CVxvASFFile;

class CVxvASFFileWriter : public IVxmFileWriter {
public:
    CVxvASFFileWriter();
    ~CVxvASFFileWriter() override;
    CVxvASFFileWriter(const CVxvASFFileWriter &) = delete;
    CVxvASFFileWriter &operator=(const CVxvASFFileWriter &) = delete;

    /* pOptions: a TQmzFileHeader written in front of the ASF data, or null. */
    u16 Open(const char *szPath, void *pOptions, u32 dwCreateTime) override;
    u16 AddStream(TStreamProperty *ptProperty) override;
    u16 BeginWriting() override;
    u16 WriteSample(u8 byStreamNumber, const u8 *pbyData, u32 dwSize, u32 bKeyFrame, u32 dwTimeStamp, u32 dwDuration,
                    u64 *pqwFilePos) override;
    u16 EndWriting() override;
    u16 Close() override;
    u16 SetASFFileProperty(TASFFileProperty *ptProperty) override;
    u16 SetContentProperty(TContentDescription *ptContent) override;
    u16 SetGenerateSimpleIndex(u16 wGenerate) override;
    u16 SetPrintLevel(u16 wLevel) override;
    const char *GetErrorText(u16 wCode) override;
    void PrintHex(const void *pData, u32 dwLen) override;
    u16 DumpErrorCodes() override;

    /* For tests. */
    CVxvASFFile *Engine() const { return m_pFile; }

private:
    /* The checks, the semaphore and the opened flag around one engine call. */
    template <class F> u16 Run(F fn);

    ULX_SEM_HANDLE m_hSem;
    u32 m_bSemCreated;
    u32 m_bOpened;
    CVxvASFFile *m_pFile;
    u16 m_wPrintLevel;
};

#endif
