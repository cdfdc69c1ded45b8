// Stages for the device proxy's tests: they hand out fixed port numbers,
// record every call in order and fail the calls a test names.
#ifndef RENDIX_CORE_PROXY_TESTS_PROXYTESTSTAGES_H
#define RENDIX_CORE_PROXY_TESTS_PROXYTESTSTAGES_H

#include <map>
#include <string>
#include <vector>

#include "core/proxy/vxproxystages.h"

// Stands in for the decoder, player and audio stages so that a test can check which calls the
// proxy makes and in what order. Creation hands out fixed ports: 3 for the player, 5 for video
// decode, 9 for audio decode and 20 upwards for audio play. Most calls append their name to
// m_tCalls, while the sound calls and VdSetClock go to m_tSound with port and value. Both kinds
// look up their answer in m_tFail, where a missing name means 0. Setters also keep their argument
// for the test to read.
class CRecordingStages : public IVXProxyStages {
public:
    std::vector<std::string> m_tCalls;
    std::map<std::string, int> m_tFail;  // call name -> code it answers
    // Answered directly by AdStarted and ApStarted, which leave no entry in the record. Set these
    // before the proxy is constructed, since it asks while creating its stages.
    bool m_bAdStarted = true;
    bool m_bApStarted = true;
    // Advances on each ApCreate, failed ones included, and Take does not reset it. The first proxy
    // gets 20 to 25, and a second one on the same stages gets 26 to 31.
    int m_nNextAp = 20;
    // The -1 here and in the members below means the setter has not been called yet, which keeps
    // that apart from a real value of 0.
    int m_nStreamMode = -1;
    int m_nRenderMode = -1;
    int m_nVideoDelay = -1;
    // What VdGetDecodeDelay answers. It is separate from m_nVideoDelay, so a delay that was set is
    // not read back unless the test puts it here.
    int m_nVideoDelayOut = 0;
    std::map<int, int> m_tApDelay;       // play port -> delay given
    std::map<int, int> m_tApLimit;       // play port -> limit given
    int m_nOutputMode = -1;
    void *m_hOutputWnd = nullptr;

    // The calls made since the last Take.
    std::vector<std::string> Take()
    {
        std::vector<std::string> t;
        // Swapping with an empty vector returns the record and clears it in one step, so the next
        // Take starts from here.
        t.swap(m_tCalls);
        return t;
    }

    int VdCreate(int, int *pn) override { return Make("VdCreate", pn, 5); }
    int VdDelete(int) override { return Call("VdDelete"); }
    int VdSetStreamMode(int, int nMode) override
    {
        m_nStreamMode = nMode;
        return Call("VdSetStreamMode");
    }
    int VdSetRenderMode(int, int nMode) override
    {
        m_nRenderMode = nMode;
        return Call("VdSetRenderMode");
    }
    int VdSetDecCallBack(int, PFVxDecCallBack, void *) override { return Call("VdSetDecCallBack"); }
    int VdSetYUVDataCallback(int, PFVdYuvCallBack, void *) override { return Call("VdSetYUVDataCallback"); }
    int VdSetRunTimeInfoCallBack(int, PFVdRunTimeCallBack, void *) override
    {
        return Call("VdSetRunTimeInfoCallBack");
    }
    int VdSetAllocateMMCallback(int, PFVdOpaqueCallBack, void *) override { return Call("VdSetAllocateMMCallback"); }
    int VdEnableHwAcceleration(int, int) override { return Call("VdEnableHwAcceleration"); }
    int VdResetBuffer(int, int) override { return Call("VdResetBuffer"); }
    int VdStartVideoDec(int) override { return Call("VdStartVideoDec"); }
    int VdStopVideoDec(int) override { return Call("VdStopVideoDec"); }
    int VdSetOutputMode(int, int nMode, void *hWnd) override
    {
        m_nOutputMode = nMode;
        m_hOutputWnd = hWnd;
        return Call("VdSetOutputMode");
    }
    int VdClose(int) override { return Call("VdClose"); }
    int VdSetDecodeDelay(int, int nMs) override
    {
        // Stored before the result is looked up, so a call set to fail still changes the value; an
        // unchanged value shows that the call never arrived.
        m_nVideoDelay = nMs;
        return Call("VdSetDecodeDelay");
    }
    int VdGetDecodeDelay(int, int *pnMs) override
    {
        *pnMs = m_nVideoDelayOut;
        return Call("VdGetDecodeDelay");
    }
    int VdSetPlaySpeed(int, int) override { return Call("VdSetPlaySpeed"); }

    int VpCreate(int *pn) override { return Make("VpCreate", pn, 3); }
    int VpDelete(int) override { return Call("VpDelete"); }
    int VpClose(int) override { return Call("VpClose"); }
    // The three player queries answer values that fit together: 250 frames at 25 per second last
    // 10 s, or 10000 ms. The value is written even when a failure code is returned.
    int VpGetCurrentFrameRate(int, int *pn) override
    {
        *pn = 25;
        return Call("VpGetCurrentFrameRate");
    }
    int VpGetPlayedFrames(int, int *pn) override
    {
        *pn = 250;
        return Call("VpGetPlayedFrames");
    }
    int VpGetPlayedTime(int, int *pn) override
    {
        *pn = 10000;
        return Call("VpGetPlayedTime");
    }

    bool AdStarted() override { return m_bAdStarted; }
    int AdCreate(int *pn) override { return Make("AdCreate", pn, 9); }
    int AdDelete(int) override { return Call("AdDelete"); }
    int AdCloseAudio(int) override { return Call("AdCloseAudio"); }
    bool ApStarted() override { return m_bApStarted; }
    // The argument is evaluated before Make runs, so the number is used up even if the creation
    // fails.
    int ApCreate(int *pn) override { return Make("ApCreate", pn, m_nNextAp++); }
    int ApDelete(int) override { return Call("ApDelete"); }
    int ApSetPlayDelay(int nPort, int nMs, int nLimit) override
    {
        m_tApDelay[nPort] = nMs;
        m_tApLimit[nPort] = nLimit;
        return Call("ApSetPlayDelay");
    }
    // Ports 20 to 25 answer 100, 200 and so on up to 600, so a reader that stops at the first port
    // gets 100 instead of the largest.
    int ApGetPlayDelay(int nPort, int *pnMs) override
    {
        *pnMs = 100 * (nPort - 19);  // the last port has the largest delay
        return Call("ApGetPlayDelay");
    }
    // The sound calls go to a list of their own ("name port" or "name port value"),
    // so the teardown orders above stay as they are.
    std::vector<std::string> m_tSound;
    uint16_t m_wVolume = 0xFFFF;
    PFAPClockCB m_pfClock = nullptr;
    void *m_pClockContext = nullptr;
    PFAPEosCB m_pfEos = nullptr;
    void *m_pEosContext = nullptr;
    int ApPlaySound(int nPort, const char *sz, int, int) override
    {
        // A null name is recorded as "-", giving "ApPlaySound 20 -" for port 20. An empty name
        // would add nothing after the port, because Sound leaves out empty values.
        return Sound("ApPlaySound", nPort, sz != nullptr ? sz : "-");
    }
    int ApStopSound(int nPort) override { return Sound("ApStopSound", nPort); }
    int ApInputAudioData(int nPort, __tVXFrameInfo *) override { return Sound("ApInputAudioData", nPort); }
    int ApSetEosCB(int nPort, PFAPEosCB pf, void *pContext) override
    {
        m_pfEos = pf;
        m_pEosContext = pContext;
        return Sound("ApSetEosCB", nPort);
    }
    int ApSetAudioClockCB(int nPort, PFAPClockCB pf, void *pContext) override
    {
        // The callback and its context are kept so that a test can call them as the audio port
        // would; a null callback is recorded as "off".
        m_pfClock = pf;
        m_pClockContext = pContext;
        return Sound("ApSetAudioClockCB", nPort, pf != nullptr ? "on" : "off");
    }
    int ApSetVolume(int nPort, uint16_t w) override
    {
        m_wVolume = w;
        return Sound("ApSetVolume", nPort, std::to_string(w));
    }
    int ApGetVolume(int nPort, uint16_t *pw) override
    {
        *pw = m_wVolume;
        return Sound("ApGetVolume", nPort);
    }
    int ApPause(int nPort, int b) override { return Sound("ApPause", nPort, std::to_string(b)); }
    int ApResetBuf(int nPort) override { return Sound("ApResetBuf", nPort); }
    int VdSetClock(int nPort, int nType, uint64_t qw) override
    {
        // Type and clock value share one entry: port 5, type 1 and clock 4000 give "VdSetClock 5 1
        // 4000".
        return Sound("VdSetClock", nPort, std::to_string(nType) + " " + std::to_string(qw));
    }
    std::vector<std::string> TakeSound()
    {
        std::vector<std::string> t;
        t.swap(m_tSound);
        return t;
    }

private:
    // The failure is looked up by the bare name, without port or value, so one entry in m_tFail
    // fails that call on all ports.
    int Sound(const char *sz, int nPort, const std::string &strValue = "")
    {
        m_tSound.push_back(std::string(sz) + " " + std::to_string(nPort) + (strValue.empty() ? "" : " " + strValue));
        auto it = m_tFail.find(sz);
        return it == m_tFail.end() ? 0 : it->second;
    }
    int Call(const char *sz)
    {
        m_tCalls.push_back(sz);
        auto it = m_tFail.find(sz);
        return it == m_tFail.end() ? 0 : it->second;
    }
    // On failure the caller's variable is left untouched, so a port preset to -1 stays -1.
    int Make(const char *sz, int *pn, int nPort)
    {
        int nRet = Call(sz);
        if (nRet == 0) {
            *pn = nPort;
        }
        return nRet;
    }
};

#endif
