// The encode module on the real codec library, for the capture tests. The
// library stays loaded to the end, so that the leak checker still sees what
// the libraries under it keep in their globals.
#ifndef RENDIX_AUDIO_CAPTURE_TESTS_ACCODECS_H
#define RENDIX_AUDIO_CAPTURE_TESTS_ACCODECS_H

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "audio/encode/vxaeapi.h"
#include "rdxdllmanage.h"
#include "rdxlog.h"
#include "testpaths.h"

inline void AcStartCodecs()
{
    RdxConfigLog(RDX_LOG_STDOUT, RDX_LOG_ERROR, nullptr, 5120, 32);
    static void *s_hLib = dlopen(BinaryPath("player/libvxaudcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, s_hLib) << dlerror();
    Dll_StartUp(s_hLib);
    ASSERT_EQ(0, VXAE_Startup(VXAE_MODE_DIRECT));
}

inline void AcStopCodecs()
{
    VXAE_Cleanup();
    Dll_CleanUp();
}

#endif
