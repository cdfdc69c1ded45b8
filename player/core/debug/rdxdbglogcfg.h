/* How rdxlog turns its switches into the engine log's configuration. */
#ifndef RENDIX_CORE_DEBUG_RDXDBGLOGCFG_H
#define RENDIX_CORE_DEBUG_RDXDBGLOGCFG_H

/* Kept in the flags for callers that look; nothing writes to it here. */
#define RDX_DBG_LOG_LOGCAT 16u

struct TRdxDbgLogConfig {
    unsigned dwFlags;
    unsigned dwMask;
    int nFiles;
};

TRdxDbgLogConfig RdxDbgLogConfigOf(int nLevel, int bFile, int bTelnet, int bPrint, int bLogcat, int nFiles);

#endif
