/*
 * Closes a recording's reader or writer before deleting it; the caller's pointer dangles
 * afterwards.
 */
#include "core/proxy/vxfilerelease.h"

int ReleaseFileReader(IVxmFileReader *pReader)
{
    if (pReader != nullptr) {
        pReader->Close();
        delete pReader;
    }
    return 0;
}

int ReleaseFileWriter(IVxmFileWriter *pWriter)
{
    if (pWriter != nullptr) {
        pWriter->Close();
        delete pWriter;
    }
    return 0;
}
