/* The modules that the engine starts and stops with itself, in one table:
 * each entry names its start, stop and version calls; an empty call is
 * skipped. The start and stop orders are fixed in rdxsubmod.cpp. */
#ifndef RENDIX_CORE_API_RDXSUBMOD_H
#define RENDIX_CORE_API_RDXSUBMOD_H

enum ERdxSubModule {
    RDX_SUB_VXVD,  /* video decode */
    RDX_SUB_VXVP,  /* video player */
    RDX_SUB_VXAD,  /* audio decode */
    RDX_SUB_VXAP,  /* audio play */
    RDX_SUB_VXAC,  /* audio capture */
    RDX_SUB_VXAE,  /* audio encode */
    RDX_SUB_FILE,  /* media file timers */
    RDX_SUB_OSD,   /* OSD overlay */
    RDX_SUB_VXVE,  /* video encoder */
    RDX_SUB_COUNT
};

struct TRdxSubModule {
    const char *szVersionName; /* "VXAD" in "<VXAD_GetVersionEx> version: ..."; null: no version */
    int (*pfStart)(void);      /* 0 when started */
    void (*pfStop)(void);
    /* Writes at most nCapacity characters of the version text; its length. */
    int (*pfVersion)(char *pBuf, int nCapacity);
};

/* The table; tests replace entries to watch the order. */
TRdxSubModule *RdxSubModules(void);
void RdxSubModulesReset(void);
void RdxSubModulesStart(void);
void RdxSubModulesStop(void);

#endif
