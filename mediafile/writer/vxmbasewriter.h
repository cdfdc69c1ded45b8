/* The base of the recording-file writers: the semaphore that serialises
 * their callers. */
#ifndef MEDIAFILE_VXMBASEWRITER_H
#define MEDIAFILE_VXMBASEWRITER_H

#include "mediafile/vxmfileif.h"
#include "ulx/ulxbase.h"

class CVxmBaseFileWriter : public IVxmFileWriter {
public:
    CVxmBaseFileWriter();
    ~CVxmBaseFileWriter() override;
    CVxmBaseFileWriter(const CVxmBaseFileWriter &) = delete;
    CVxmBaseFileWriter &operator=(const CVxmBaseFileWriter &) = delete;

protected:
    ULX_SEM_HANDLE m_hSem;
};

#endif
