/* Ends the life of a recording file's reader or writer: closes it, then
 * frees it. Nothing for none; 0. */
#ifndef RENDIX_CORE_PROXY_VXFILERELEASE_H
#define RENDIX_CORE_PROXY_VXFILERELEASE_H

#include "mediafile/vxmfileif.h"

int ReleaseFileReader(IVxmFileReader *pReader);
int ReleaseFileWriter(IVxmFileWriter *pWriter);

#endif
