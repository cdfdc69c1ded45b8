// The test kit's one export beside the SDK's: a logged-in session, until the
// SDK's own login call exists.
#include "recsim_session.h"

extern "C" __attribute__((visibility("default"))) int NetTestKitOpenSession(uint16_t wPort, const char *pszUser,
                                                                            const char *pszPassword,
                                                                            uint32_t *pdwHandle)
{
    return RecSimOpenSession(wPort, pszUser, pszPassword, pdwHandle);
}
