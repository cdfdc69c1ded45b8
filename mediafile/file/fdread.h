/* A positioned read of a descriptor that goes on after short reads and
 * interruptions, and leaves the descriptor's position alone. */
#ifndef MEDIAFILE_FDREAD_H
#define MEDIAFILE_FDREAD_H

#include <errno.h>
#include <unistd.h>

#include "ulx/ulxtypes.h"

/* The bytes read (fewer at the end of the file), or -1 with errno set. */
inline s64 FdReadAt(int nFd, u64 qwOffset, void *pBuf, u32 dwLen)
{
    u32 dwDone = 0;
    while (dwDone < dwLen) {
        ssize_t n = pread(nFd, static_cast<u8 *>(pBuf) + dwDone, dwLen - dwDone, (off_t)(qwOffset + dwDone));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (n == 0) {
            break;
        }
        dwDone += (u32)n;
    }
    return dwDone;
}

#endif
