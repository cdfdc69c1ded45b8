/* Which Linux library stands for each outside library the engine binds:
 * the makers' libraries load by full path from the engine's directory, the
 * system layers by bare name through the search path. One table, in the
 * order the clean-up frees them. */
#ifndef RENDIX_CORE_DLLMANAGE_DLLMODULES_H
#define RENDIX_CORE_DLLMANAGE_DLLMODULES_H

enum ERdxLib {
    RDX_LIB_VXAUDPROCV2,
    RDX_LIB_VXAUDCODEC,
    RDX_LIB_VXIMG,
    RDX_LIB_MD5,
    RDX_LIB_VXCODEC,
    RDX_LIB_MFX,
    RDX_LIB_D3D9,
    RDX_LIB_D3DX9,
    RDX_LIB_DXVA2,
    RDX_LIB_DSOUND,
    RDX_LIB_FISHEYE,
    RDX_LIB_COUNT
};

struct TRdxLibName {
    const char *szWinName; /* what callers and logs know it by */
    const char *szFile; /* null: no such library on this system */
    bool bMaker;        /* from the engine's directory, else by bare name */
};

const TRdxLibName &RdxLibName(ERdxLib e);

#endif
