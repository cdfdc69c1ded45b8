/* Secrets never reach a log: texts of password-like XML elements are masked first. */
#ifndef NETSDK_CORE_XML_LOGMASK_H
#define NETSDK_CORE_XML_LOGMASK_H

/*
 * Copies at most nOutSize - 1 characters of pszIn into pszOut (terminated),
 * replacing the text of every element whose name holds "pass", "pwd",
 * "secret", "key" or "community" (any case) by "***". Returns pszOut.
 */
char *LogMaskSecrets(const char *pszIn, char *pszOut, int nOutSize);

#endif
