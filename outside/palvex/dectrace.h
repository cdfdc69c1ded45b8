/* The call trace: when the environment variable PALVEX_TRACE names a file,
 * every call, every event delivered and every line of FFmpeg's log is
 * appended to it as one line, secrets masked. FFmpeg's log also goes to
 * standard error (as FFmpeg prints it), masked the same way. */
#ifndef PALVEX_DECTRACE_H
#define PALVEX_DECTRACE_H

#include <stddef.h>

#include <string>

namespace palvex {

/* Reads PALVEX_TRACE again (DEC_Init does), opening the file it names. */
void TraceReopen();

/* Whether a trace file is open: callers skip building lines otherwise. */
bool TraceOn();

/* Appends one line (time stamp first, secrets masked, newline added). */
void TraceLine(const std::string &strLine);

/* printf-like pieces of a trace line. */
std::string TraceFormat(const char *pszFormat, ...) __attribute__((format(printf, 1, 2)));
/* A text field as "..." with quotes, backslashes and control characters escaped. */
std::string TraceText(const char *pField, size_t nSize);

/* Routes FFmpeg's log through the masking callback (once per process). */
void InstallAvLog();

}  // namespace palvex

#endif
