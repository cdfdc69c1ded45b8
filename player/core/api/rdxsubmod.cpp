// The video player starts only behind the video decoder, and the audio player
// only behind an audio decoder that this start brought up: an audio decoder
// that was already running answers non-zero and keeps its own player.
#include "core/api/rdxsubmod.h"

#include "api/vxmstartup.h"
#include "audio/capture/vxacapi.h"
#include "audio/decode/vxadapi.h"
#include "audio/encode/vxaeapi.h"
#include "audio/play/vxapapi.h"
#include "core/api/rdxengine.h"
#include "video/decode/vxvdapi.h"
#include "video/osd/vxosdapi.h"
#include "video/player/vpmgr.h"
#include "video/player/vxvpapi.h"
#include "vxveapi.h"

namespace {
void VideoDecodeStop(void) { VXVD_Cleanup(); }
void VideoPlayerStop(void) { VXVP_Cleanup(); }
void OsdStop(void) { VX_OSD_Cleanup(); }
void VideoEncodeStop(void) { VXVE_Cleanup(); }
// The engine's ports decode their audio in the thread that feeds them.
int AudioDecodeStart(void) { return VXAD_Startup(VXAD_MODE_DIRECT); }
void AudioDecodeStop(void) { VXAD_Cleanup(); }
int AudioEncodeStart(void) { return VXAE_Startup(VXAE_MODE_DIRECT); }
void AudioEncodeStop(void) { VXAE_Cleanup(); }
void AudioPlayStop(void) { VXAP_Cleanup(); }
// The capture module counts as started only after its own start-up; the
// engine gives it the dump folder, and its streams outlive the engine's stop.
int AudioCaptureStart(void)
{
    ACSetDumpDir(RdxModuleDir().c_str());
    return 0;
}

int FileStart(void)
{
    VxmFileStartUp();
    return 0;
}

const TRdxSubModule kDefaults[RDX_SUB_COUNT] = {
    /* RDX_SUB_VXVD */ {"VXVD", VXVD_Startup, VideoDecodeStop, VXVD_VersionText},
    /* RDX_SUB_VXVP */ {"VXVP", VXVP_Startup, VideoPlayerStop, VpVersionText},
    /* RDX_SUB_VXAD */ {"VXAD", AudioDecodeStart, AudioDecodeStop, VXAD_VersionText},
    /* RDX_SUB_VXAP */ {"VXAP", VXAP_Startup, AudioPlayStop, VXAP_VersionText},
    /* RDX_SUB_VXAC */ {"VXAC", AudioCaptureStart, nullptr, nullptr},
    /* RDX_SUB_VXAE */ {"VXAE", AudioEncodeStart, AudioEncodeStop, VXAE_VersionText},
    /* RDX_SUB_FILE */ {nullptr, FileStart, VxmFileCleanUp, nullptr},
    /* RDX_SUB_OSD */ {nullptr, VX_OSD_Startup, OsdStop, nullptr},
    /* RDX_SUB_VXVE */ {nullptr, VXVE_Startup, VideoEncodeStop, nullptr},
};

TRdxSubModule g_atSub[RDX_SUB_COUNT] = {
    kDefaults[0], kDefaults[1], kDefaults[2], kDefaults[3], kDefaults[4],
    kDefaults[5], kDefaults[6], kDefaults[7], kDefaults[8],
};

// Result of a start; an empty entry counts as started.
int Start(ERdxSubModule e)
{
    return g_atSub[e].pfStart != nullptr ? g_atSub[e].pfStart() : 0;
}

void Stop(ERdxSubModule e)
{
    if (g_atSub[e].pfStop != nullptr) {
        g_atSub[e].pfStop();
    }
}
}  // namespace

TRdxSubModule *RdxSubModules(void)
{
    return g_atSub;
}

void RdxSubModulesReset(void)
{
    for (int i = 0; i < RDX_SUB_COUNT; i++) {
        g_atSub[i] = kDefaults[i];
    }
}

void RdxSubModulesStart(void)
{
    RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "VX Startup,module path:%s ", RdxModuleDir().c_str());
    if (Start(RDX_SUB_VXVD) == 0) {
        Start(RDX_SUB_VXVP);
    }
    if (Start(RDX_SUB_VXAD) == 0) {
        Start(RDX_SUB_VXAP);
    }
    for (ERdxSubModule e : {RDX_SUB_VXAC, RDX_SUB_VXAE, RDX_SUB_FILE, RDX_SUB_OSD, RDX_SUB_VXVE}) {
        Start(e);
    }
}

void RdxSubModulesStop(void)
{
    for (ERdxSubModule e : {RDX_SUB_FILE, RDX_SUB_VXVE, RDX_SUB_VXAC, RDX_SUB_VXAE, RDX_SUB_VXAP, RDX_SUB_VXAD,
                            RDX_SUB_VXVP, RDX_SUB_VXVD, RDX_SUB_OSD}) {
        Stop(e);
    }
}
