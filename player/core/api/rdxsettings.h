/* The engine's deployment settings: the debug console's login and the folder
 * of its debug files. Read from the environment when first asked:
 * RENDIX_CONSOLE_USER (default "admin"), RENDIX_CONSOLE_PASSWORD (no built-in
 * value: empty unless the deployment sets it), RENDIX_DEBUG_DIR (default
 * $XDG_RUNTIME_DIR/rendix, else /tmp/rendix-<uid>). */
#ifndef RENDIX_CORE_API_RDXSETTINGS_H
#define RENDIX_CORE_API_RDXSETTINGS_H

#include <string>

struct TRdxConsoleLogin {
    std::string sUser;
    std::string sPassword;
};

TRdxConsoleLogin RdxConsoleLogin(void);
/* For the deployment and the tests; replaces what the environment gave. */
void RdxSetConsoleLogin(const char *szUser, const char *szPassword);

/* The debug-file folder, created 0700 when missing; empty when it cannot be
 * made or is not a directory of this user. */
std::string RdxDebugDir(void);
void RdxSetDebugDir(const char *szDir);
/* Path in the debug folder for a name the debug code gives, which may still
 * carry a Windows folder ("c:\\yuv\\x.bmp" -> "<folder>/x.bmp"); empty when
 * there is no folder or no file name. */
std::string RdxDebugPath(const char *szName);
/* Opens (creates, truncates) a debug file: 0600, never through a symbolic
 * link. A descriptor, or -1. */
int RdxDebugOpen(const char *szName);

#endif
