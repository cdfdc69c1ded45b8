// A camera's answers that its calls read: device information, stream
// address, audio sources and encoder, motion and shield rules with their
// areas, alarm inputs and the alarm output.
#include "camera/ipcalarm.h"
#include "camera/ipcdetect.h"
#include "camera/ipcdevice.h"
#include "camera/ipcmedia.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    // The parsers get a writable pointer, so the text is built afresh before each one and none
    // sees what an earlier one left in it.
    std::vector<char> vText = FuzzText(pby, n);
    TIpcDeviceInfo tDev;
    Analvze_DeviceInfo(vText.data(), &tDev);
    // This runs whatever the parser returned, so all six texts must be terminated even after a
    // failed parse. One size serves for all, which holds only while the six arrays are equally
    // long.
    for (const char *psz : {tDev.achDeviceName, tDev.achDeviceType, tDev.achDeviceSerial, tDev.achFirmwareVersion,
                            tDev.achSoftVersion, tDev.achSeriesName}) {
        FuzzCheckTerminated(psz, sizeof(tDev.achDeviceName));
    }

    vText = FuzzText(pby, n);
    TIpcRtspInfo tRtsp;
    // The address counts only on success; after a failure the record is not read.
    if (Analvze_GetRtspURL(vText.data(), &tRtsp)) {
        FuzzCheckTerminated(tRtsp.achUrl, sizeof(tRtsp.achUrl));
    }

    vText = FuzzText(pby, n);
    u32 adwId[IPC_AUDIO_ID_NUM] = {};
    IpcAudioSourceIds(vText.data(), adwId);

    vText = FuzzText(pby, n);
    TIpcAudioEncInfo tEnc;
    memset(&tEnc, 0, sizeof(tEnc));
    // The parser is told this length, 64, and must keep the tags and their terminator within it.
    std::vector<char> vTags(64, '\0');
    if (Analvze_GetAudioEnc(vText.data(), &tEnc, vTags.data(), static_cast<int>(vTags.size()))) {
        FuzzCheckTerminated(tEnc.achType, sizeof(tEnc.achType));
        FuzzCheckTerminated(tEnc.achInputMode, sizeof(tEnc.achInputMode));
        FuzzCheckTerminated(tEnc.achSampRate, sizeof(tEnc.achSampRate));
        FuzzCheckTerminated(vTags.data(), vTags.size());
        // Both helpers read text the parser has just filled, so they run only after the
        // terminators have been checked.
        IpcAudioTypeCap(vTags.data());
        IpcAudioTypeCode(tEnc.achType);
    }

    // The same input goes through both rule parsers, each with a cleared record and
    // IPC_RULE_AREA_NUM corner entries. Nothing is checked afterwards; the parse itself is the
    // test.
    for (bool bShield : {false, true}) {
        vText = FuzzText(pby, n);
        TIpcDetectInfo tDetect;
        memset(&tDetect, 0, sizeof(tDetect));
        TIpcAreaCorners atCorners[IPC_RULE_AREA_NUM];
        memset(atCorners, 0, sizeof(atCorners));
        if (bShield) {
            Analvze_ShieldAlarm(vText.data(), &tDetect, atCorners);
        } else {
            Analvze_Detect(vText.data(), &tDetect, atCorners);
        }
    }

    vText = FuzzText(pby, n);
    TIpcAlarmInInfo tIn;
    // Cleared first, so a text the parser does not fill reads as empty and passes the check below.
    memset(&tIn, 0, sizeof(tIn));
    if (Analvze_AlarmIn(vText.data(), &tIn)) {
        FuzzCheckTerminated(tIn.achAlarmName, sizeof(tIn.achAlarmName));
        FuzzCheckTerminated(tIn.achAlarmType, sizeof(tIn.achAlarmType));
    }

    vText = FuzzText(pby, n);
    TIpcAlarmOutInfo tOut;
    memset(&tOut, 0, sizeof(tOut));
    if (Analvze_AlarmOut(vText.data(), &tOut)) {
        FuzzCheckTerminated(tOut.achType, sizeof(tOut.achType));
        FuzzCheckTerminated(tOut.achDelay, sizeof(tOut.achDelay));
    }
    return 0;
}
