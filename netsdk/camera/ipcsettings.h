/*
 * Settings of the camera dialect: the text of the Host line of every camera
 * request and the host parts of the two namespace URIs. The URI paths are
 * fixed by the dialect; only the host parts are configurable.
 */
#ifndef NETSDK_CAMERA_IPCSETTINGS_H
#define NETSDK_CAMERA_IPCSETTINGS_H

#include "core/http/connectparm.h"
#include "ulx/ulxtypes.h"

#define IPC_HOST_MAX 128
#define IPC_NAMESPACE_MAX 192
#define IPC_DEFAULT_SCHEMA_HOST "www.scenara.example"

/*
 * A fixed Host text for every camera request, or "" (the default): the address
 * of the device the request goes to (see CIpcHostScope), else the SDK's own
 * Host setting. 0, or ERR_NET_INVALID_PARAM for a value that a head line
 * cannot carry (blanks, controls, '"') or that is too long.
 */
int IpcSetHttpHost(const char *pszHost);
/* Host parts of the camera schema namespace and of the authentication-id
 * request's namespace (default IPC_DEFAULT_SCHEMA_HOST); same rules. */
int IpcSetSchemaHost(const char *pszHost);
int IpcSetAuthIdSchemaHost(const char *pszHost);

/* The Host text for the current request into pszOut. */
void IpcGetHttpHost(char *pszOut, int nSize);
/* "http://<host>/ver10/XMLSchema" and "http://<host>/ver10/xmlschema". */
void IpcGetSchemaNamespace(char *pszOut, int nSize);
void IpcGetAuthIdNamespace(char *pszOut, int nSize);

/*
 * Names the device that the requests built on this thread go to, for the
 * Host line, until the scope ends. Camera operations open one; a request built
 * outside any scope carries the SDK's own Host setting.
 */
class CIpcHostScope {
public:
    explicit CIpcHostScope(const TConnectParm &tConnectParm);
    ~CIpcHostScope();
    CIpcHostScope(const CIpcHostScope &) = delete;
    CIpcHostScope &operator=(const CIpcHostScope &) = delete;

private:
    const TConnectParm *m_ptPrev;
    TConnectParm m_tParm;
};

#endif
