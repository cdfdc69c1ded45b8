/* Secrets never reach a log: texts of password-like XML elements and session tokens are masked first. */
#ifndef NETSDK_CORE_XML_LOGMASK_H
#define NETSDK_CORE_XML_LOGMASK_H

/*
 * Copies at most nOutSize - 1 characters of pszIn into pszOut (terminated),
 * replacing the text of every element whose name holds "pass", "pwd",
 * "secret", "key" or "community" (any case) by "***". Returns pszOut.
 */
char *LogMaskSecrets(const char *pszIn, char *pszOut, int nOutSize);

/*
 * A push channel's access Url as a log line may show it: without user
 * information, and with the token that names the session (the path's last
 * segment and any query) as "***". Also takes the path alone. Returns pszOut.
 * LogMaskSecrets masks "Url" elements whose text is a ws:// or wss:// Url so.
 */
char *LogMaskAccessUrl(const char *pszUrl, char *pszOut, int nOutSize);

#endif
