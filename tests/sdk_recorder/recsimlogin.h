/* A login at the demo recorder made of the SDK's own pieces (the login call itself is built elsewhere). */
#ifndef TESTS_SDK_RECORDER_RECSIMLOGIN_H
#define TESTS_SDK_RECORDER_RECSIMLOGIN_H

#include <string>

#include "core/http/connectparm.h"
#include "netsdktypes.h"
#include "ulx/ulxtypes.h"

/* The loopback target of a recorder port (host order). */
TConnectParm RecSimTarget(u16 wPort, bool bHttps = false);
/* A fresh authentication id, or "" when none came. */
std::string RecSimAuthId(const TConnectParm &tTarget);
/* Base64 of md5hex("user,P,authid"), P the password or md5hex(md5hex(password)). */
std::string RecSimCredential(const char *pszUser, const char *pszPwd, const std::string &strId, bool bDouble);
/* Logs in; the result of the login post, and the session's authentication block in *pstrBlock. */
s32 RecSimLogin(const TConnectParm &tTarget, const char *pszUser, const char *pszPwd, bool bDouble,
                std::string *pstrBlock, TNetLoginErrInfo *ptErr = nullptr);
/* Logs in to the recorder's camera mode; the camera session's authentication document in *pstrBlock
 * and how the camera gave its id in *pbByGet. */
s32 RecSimIpcLogin(const TConnectParm &tTarget, const char *pszUser, const char *pszPwd, std::string *pstrBlock,
                   u32 *pbByGet);

#endif
