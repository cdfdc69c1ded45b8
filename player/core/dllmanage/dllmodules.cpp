#include "core/dllmanage/dllmodules.h"

namespace {
// The renderers draw with OpenGL, so the 3-D device libraries have no
// counterpart: their loads fail and their getters answer null.
const TRdxLibName kNames[RDX_LIB_COUNT] = {
    {"vxaudprocv2.dll", "libvxaudprocv2.so", true},
    {"vxaudcodec.dll", "libvxaudcodec.so", true},
    {"vximg.dll", "libvximg.so", true},
    {"MD5Win32.dll", "libMD5Win32.so", true},
    {"vxcodec.dll", "libvxcodec.so", true},
    {"mfxdll.dll", "libmfxdll.so", true},
    {"d3d9.dll", nullptr, false},
    {"D3DX9_43.dll", nullptr, false},
    {"dxva2.dll", "librdxdxva2.so", false},  // the video acceleration stand-in
    {"dsound.dll", "librdxsound.so", false},  // the audio device layer
    {"fisheye.dll", "libfisheye.so", true},
};
}  // namespace

const TRdxLibName &RdxLibName(ERdxLib e)
{
    return kNames[e];
}
