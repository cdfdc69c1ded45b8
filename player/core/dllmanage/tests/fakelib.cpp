// Stand-ins for the outside libraries, each built under the file name the
// engine loads, exporting some entry points and keeping the last call's
// arguments for the test to read.
#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>

#define FAKE_API extern "C" __attribute__((visibility("default")))

namespace {
char g_achLast[256];

__attribute__((unused)) void Rec(const char *szFormat, ...)
{
    va_list ap;
    va_start(ap, szFormat);
    vsnprintf(g_achLast, sizeof(g_achLast), szFormat, ap);
    va_end(ap);
}
}  // namespace

FAKE_API const char *FakeLastCall(void)
{
    return g_achLast;
}

#if defined(FAKE_VXAUDCODEC)
FAKE_API int AudEncOpen(void **pp, void *p, void *a)
{
    *pp = reinterpret_cast<void *>(0xA0);
    Rec("AudEncOpen %p %p", p, a);
    return 0;
}
FAKE_API int AudEncProcess(void *h, void *i, void *o)
{
    Rec("AudEncProcess %p %p %p", h, i, o);
    return 7;
}
#elif defined(FAKE_VXCODEC)
FAKE_API int VideoUnitEncoderOpen(void **pp, void *, void *)
{
    *pp = reinterpret_cast<void *>(0xE0);
    return 0;
}
FAKE_API int VideoUnitEncoderProcess(void *h, void *i, void *o)
{
    Rec("VideoUnitEncoderProcess %p %p %p", h, i, o);
    return 0;
}
FAKE_API int VideoUnitEncoderAnalyzeErrorCode(void *, int nError, int nCap, char *sz)
{
    snprintf(sz, static_cast<size_t>(nCap), "code %d", nError);
    return 0;
}
#elif defined(FAKE_MFX)
// The runtime needs the acceleration layer loaded before it.
FAKE_API int MFXLoadInit(int nImpl, void *pVersion, void **ppSession)
{
    void *h = dlopen("librdxdxva2.so", RTLD_NOW | RTLD_NOLOAD);
    if (h == nullptr) {
        return -99;
    }
    dlclose(h);
    *ppSession = reinterpret_cast<void *>(0x5);
    Rec("MFXLoadInit %d %p", nImpl, pVersion);
    return 0;
}
FAKE_API int MFXLoadClose(void *h)
{
    Rec("MFXLoadClose %p", h);
    return 0;
}
FAKE_API void *MFXLoad_LoadPlugin(void *, void *)
{
    return reinterpret_cast<void *>(0x77);
}
#elif defined(FAKE_DXVA2)
FAKE_API int DXVA2CreateVideoService(void *, const void *, void **)
{
    return 0;
}
#elif defined(FAKE_FISHEYE)
// No fisheye_alg_process here.
FAKE_API int fisheye_alg_create(void **pp)
{
    *pp = reinterpret_cast<void *>(0xF1);
    return 0;
}
#endif
