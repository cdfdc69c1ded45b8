#include "core/dllmanage/dllmodules.h"

namespace {
// The renderers draw with OpenGL; the 3-D device library is the video-memory
// stand-in that the hardware decoders and encoder use, and its helper library
// has no counterpart: its loads fail and its getters answer null.
const TRdxLibName kNames[RDX_LIB_COUNT] = {
    {"vxaudprocv2.dll", "libvxaudprocv2.so", true},
    {"vxaudcodec.dll", "libvxaudcodec.so", true},
    {"vximg.dll", "libvximg.so", true},
    {"MD5Win32.dll", "libMD5Win32.so", true},
    {"vxcodec.dll", "libvxcodec.so", true},
    {"mfxdll.dll", "libmfxdll.so", true},
    {"d3d9.dll", "librdxd3d9.so", false},  // the video-memory stand-in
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
