/* Crash report: on a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT)
 * a text report is written into a folder chosen at start, named after the
 * local time of the crash ("2023.7.15_9.5.3.dmp"). It holds the signal, the
 * fault address, the registers, the stack frames (each also as module and
 * offset, for addr2line) and /proc/self/maps. The process then ends by the
 * same signal. The folder is not created: without it there is no report. */
#ifndef SCENARA_PORT_CRASHREPORT_H
#define SCENARA_PORT_CRASHREPORT_H

#include <stddef.h>
#include <time.h>

/* Installs the handlers on an alternate stack. szFolder ends with or without
 * "/"; it is copied. The UTC offset for the file name is taken now. Returns 0,
 * or -1 when the folder name is too long or a handler cannot be set. */
int InstallExceptionFilter(const char *szFolder);

/* Sets the handlers again, over any that a library put in their place since
 * (the embedded browser installs its own). Returns 1 when they are set, 0 when
 * nothing was installed before or setting failed. */
int LockExceptionFilter(void);

/* The report's file name for a UTC time and a UTC offset in seconds.
 * Returns its length, or 0 when the buffer is too small. */
size_t CrashReportName(time_t tUtc, long lOffset, char *szBuf, size_t nBufLen);

#endif
