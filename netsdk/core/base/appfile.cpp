// File rename that never replaces an existing file.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>

#include "appbaselog.h"
#include "apputil.h"

uint32_t AppFSRename(const char *szOldPath, const char *szNewPath)
{
    if (szOldPath == nullptr || szNewPath == nullptr) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: szOldPath %p, szNewPath %p\n", __func__,
                static_cast<const void *>(szOldPath), static_cast<const void *>(szNewPath));
        return APP_ERR_INVALID;
    }
    APP_LOG(APP_LOG_DBG, "[AB DBG] %s: szOldPath{%s}, szNewPath{%s}\n", __func__, szOldPath, szNewPath);
    // The kernel tests for the target and renames in one step, so no other process can create the
    // target in between. An existing target fails with EEXIST and both files stay as they were. A
    // file system that lacks the flag fails too; there is no fallback to a plain rename.
    int nRet = renameat2(AT_FDCWD, szOldPath, AT_FDCWD, szNewPath, RENAME_NOREPLACE);
    if (nRet != 0) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: rename failed %d, errno %d\n", __func__, nRet, errno);
        return APP_ERR_FAILED;
    }
    return APP_OK;
}
