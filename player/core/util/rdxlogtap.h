// For tests: sees each finished log line as it goes to one output, in the
// order of the outputs.
#ifndef RENDIX_CORE_UTIL_RDXLOGTAP_H
#define RENDIX_CORE_UTIL_RDXLOGTAP_H

// dwOutput is the output's flag (RDX_LOG_CONSOLE, RDX_LOG_STDOUT, RDX_LOG_FILE).
typedef void (*PFRdxLogTap)(unsigned dwOutput, const char *szLine, void *pCtx);

// Null removes the tap.
void RdxLogSetTap(PFRdxLogTap pfTap, void *pCtx);

#endif
