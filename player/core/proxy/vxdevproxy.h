/* The engine's own play-port kind. So far only its version text. */
#ifndef RENDIX_CORE_PROXY_VXDEVPROXY_H
#define RENDIX_CORE_PROXY_VXDEVPROXY_H

class CVXDevProxy {
public:
    /* Writes "derovizuv 1.2.0 4275 4293" (not terminated) and its length, each
     * when given, and logs the version texts of the engine's modules. Returns
     * the length. */
    static int GetVersionExW(char *pBuf, int *pnLen);
};

#endif
