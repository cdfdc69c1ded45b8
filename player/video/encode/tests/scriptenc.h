// The scripted encoder library's control block: the tests find it by name in
// the loaded library and steer each entry point through it.
#ifndef RENDIX_VIDEO_ENCODE_TESTS_SCRIPTENC_H
#define RENDIX_VIDEO_ENCODE_TESTS_SCRIPTENC_H

#include <atomic>

#include "vxcodec.h"

struct TScriptEnc {
    std::atomic<int> nOpens;
    std::atomic<int> nSetParams;
    std::atomic<int> nCloses;
    std::atomic<int> nProcesses;
    int nOpenResult;     /* not 0: Open fails with it */
    int bOpenNullHandle; /* Open succeeds without a handle */
    int nSetParamResult;
    int nCloseResult;
    int nProcessResult;
    int anKinds[16]; /* frame types handed out in turn; 0 after the list */
    int nKinds;
    TVxEncParam tLast; /* the block of the last Open or SetParam */
    TVxEncExt tLastExt;
    int anForceKey[64]; /* the force-key flag of each Process */
    std::atomic<int> bHold;     /* Process waits while set ... */
    std::atomic<int> bInProcess; /* ... and says it is inside */
    unsigned long long qwPictureSum; /* every byte of the last picture, summed */
};

#define SCRIPT_ENC_SYMBOL "g_tScriptEnc"

#endif
