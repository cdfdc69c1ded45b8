/* A session in the SDK's table logged in to a recorder on 127.0.0.1, for tests of session-bound calls. */
#ifndef TESTS_SDK_SESSION_RECSIM_SESSION_H
#define TESTS_SDK_SESSION_RECSIM_SESSION_H

#include <stdint.h>

/* Logs in at 127.0.0.1:wPort (host order) over HTTP, plain password: 0 and the handle, or the
 * failing SDK result code. The SDK must be started (its buffer pools). */
int RecSimOpenSession(uint16_t wPort, const char *pszUser, const char *pszPassword, uint32_t *pdwHandle);

#endif
