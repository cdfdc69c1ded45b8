/*
 * Counts the users of the ASF library and ties the timer thread and the block pools to that count.
 * The first AsfStartUp brings up the thread, and the AsfCleanUp that finds the count at 1 stops
 * it, closes the engines and frees the pools. The rest is lookup: result codes to texts, and codec
 * ids to media types.
 */
#include "asf/asflib.h"

#include <atomic>

#include "asf/asfcodecname.h"
#include "asf/asfengines.h"
#include "asf/asffile.h"
#include "asf/asfpools.h"
#include "common/mfdebug.h"
#include "mediafile/mfcodes.h"
#include "timer/asftimermgr.h"

namespace {

std::atomic<u32> g_dwAsfStartCount{0};
std::atomic<BOOL> g_bAsfStarted{FALSE};
/* A handler still running on the timer thread is waited for this long. */
const u32 TIMER_STOP_WAIT_MS = 4000;

} // namespace

// Reports nothing to the caller, who learns the outcome from AsfLibStarted. The count and the flag
// are raised only once the thread runs, so a failed first start leaves both unset and a later call
// tries again. Two starts need two clean-ups: the first takes the count from 2 to 1 and the
// library stays up.
void AsfStartUp()
{
    if (g_dwAsfStartCount != 0) {
        u32 dw = ++g_dwAsfStartCount;
        MfPrint("asf timer thread refernce+1:[%d]\n", (int)dw);
        g_bAsfStarted = TRUE;
        return;
    }
    AsfTimerMgr().SetHandler(CVxvASFFile::AsfTimerCallback);
    if (!AsfTimerMgr().Create()) {
        MfPrint("[AsfTimerThreadProc]Create timer error!\n");
        return;
    }
    if (!AsfTimerMgr().StartThread()) {
        MfPrint("[AsfTimerThreadProc]Create timer error!\n");
        // Undoes the Create that did succeed, so that the next attempt starts from nothing.
        AsfTimerMgr().Destroy();
        return;
    }
    MfPrint("asftimerthreadproc created!\n");
    ++g_dwAsfStartCount;
    g_bAsfStarted = TRUE;
}

void AsfCleanUp()
{
    if (g_dwAsfStartCount == 1) {
        /* The thread is joined (not left running): the pools it may touch
         * are freed next. */
        AsfTimerMgr().StopThread(TIMER_STOP_WAIT_MS);
        MfPrint("asftimerthreadproc exited\n");
        --g_dwAsfStartCount;
        /* Files still open hold pool entries and platform blocks; their owners
         * may close them later, when every call answers "not started". */
        AsfCloseEveryEngine();
        AsfFreeTocPool();
        AsfFreePayloadPool();
        g_bAsfStarted = FALSE;
        return;
    }
    // The count is unsigned. Taking 1 from 0 would give 4294967295, and the next AsfStartUp would
    // then believe that the thread already runs.
    if (g_dwAsfStartCount > 0) {
        --g_dwAsfStartCount;
    }
    MfPrint("asf timer thread refernce-1:[%d]\n", (int)g_dwAsfStartCount.load());
}

BOOL AsfLibStarted()
{
    return g_bAsfStarted;
}

u32 AsfStartCount()
{
    return g_dwAsfStartCount;
}

const char *AsfErrorText(u16 wCode)
{
    // The result code is the index, so the order is fixed and new texts go at the end. Code 2 is
    // one text written as two adjoining literals, and code 24 gives "Asflib not start up".
    static const char *const s_aszText[] = {
        "No Error, return OK!",
        "Open the file FAILED for ASF file does not exist or the file cannot be open with \"rb\" mode!",
        "The opened file is invalid, it maybe not keep to ASF Specification, or occur some Error when parsing the "
        "file !",
        "Cannot find Object by the given index!",
        "It is a wrong index of Object!",
        "Cannot get value by the given index!",
        "The input parameter is illegal,for example pointer is NULL or parameter is not in the range!",
        "The file is only for reading!",
        "There is not enough space for write or new!",
        "Failed in newing space for pointer!",
        "Read file ERROR for the get bytes is not equal to the one that should get!",
        "Write file ERROR for the put bytes is not equal to the one that should put!",
        "Seek file ERROR !",
        "Create file ERROR !",
        "Create thread ERROR!",
        "Input pointer is NULL!",
        "there is too much stream or video stream!",
        "not supported codec format id, cannot play the asf file!",
        "to file end!",
        "There is an unknown Error!",
        "Invalid Qmz File",
        "Disk Full",
        "Frame Check Error",
        "Read Disk Error",
        "Asflib not start up",
        "timer thread init failed",
    };
    return wCode < sizeof(s_aszText) / sizeof(s_aszText[0]) ? s_aszText[wCode] : nullptr;
}

// A video id is compared in full and fills only pbyOut[0]. Audio fills two bytes, so pbyOut needs
// room for both: tag 0x55 gives 99 and 4. When nothing matches, the placeholder values are still
// stored and MF_ERR_NO_MEDIA_TYPE is returned, so the return code has to be checked before the
// bytes are used.
u16 AsfMediaTypeByCodecID(u8 byStreamType, u32 dwCodecId, u8 *pbyOut)
{
    static const struct {
        u32 dwId;
        u8 byType;
    } s_atVideo[] = {
        {AsfFourCC("VXM4"), 97}, {AsfFourCC("VXH1"), 31}, {AsfFourCC("VXH3"), 34},  {AsfFourCC("VXH4"), 106},
        {AsfFourCC("VXM2"), 33}, {AsfFourCC("VXH5"), 111}, {AsfFourCC("SVAC"), 107},
    };
    static const struct {
        u16 wTag;
        u8 byType;
        u8 bySecond;
    } s_atAudio[] = {
        {0x55, 99, 4}, {6, 8, 5},      {7, 0, 6},        {0x41, 15, 9},  {0x65, 9, 10},
        {0x44, 18, 11}, {0x1014, 4, 7}, {0xA110, 5, 13}, {0x70, 98, 12},
    };
    if (!pbyOut) {
        return MF_ERR_BAD_ARG;
    }
    if (byStreamType == VXM_STREAM_VIDEO) {
        for (const auto &t : s_atVideo) {
            if (t.dwId == dwCodecId) {
                pbyOut[0] = t.byType;
                return MF_OK;
            }
        }
        pbyOut[0] = 255;
    } else if (byStreamType == VXM_STREAM_AUDIO) {
        for (const auto &t : s_atAudio) {
            // Only the low 16 bits count, because the audio tags are 16 bits wide.
            if (t.wTag == (u16)dwCodecId) {
                pbyOut[0] = t.byType;
                pbyOut[1] = t.bySecond;
                return MF_OK;
            }
        }
        pbyOut[0] = 255;
        pbyOut[1] = 4;
    } else {
        pbyOut[0] = 255;
        pbyOut[1] = 255;
    }
    MfPrint("the codec format ID [%d] cannot find peer media type!, in fileReader\n", (int)dwCodecId);
    return MF_ERR_NO_MEDIA_TYPE;
}
