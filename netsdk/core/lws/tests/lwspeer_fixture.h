// Test fixtures of the WebSocket client layer: the Python peer as a child
// process, and a recorder of the events that a stack's callback receives.
#ifndef NETSDK_CORE_LWS_TESTS_LWSPEER_FIXTURE_H
#define NETSDK_CORE_LWS_TESTS_LWSPEER_FIXTURE_H

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "lwshelper.h"

// lwspeer.py on 127.0.0.1; it ends by itself after its lifetime or when this object goes.
class CLwsPeer {
public:
    CLwsPeer() = default;
    ~CLwsPeer();
    CLwsPeer(const CLwsPeer &) = delete;
    CLwsPeer &operator=(const CLwsPeer &) = delete;

    bool Start(const std::vector<std::string> &vArgs = {}, int nLifetimeSec = 30);
    // Waits until an event line satisfies pred; true when one did within nTimeoutMs.
    bool WaitFor(const std::function<bool(const nlohmann::json &)> &pred, int nTimeoutMs = 8000);
    bool WaitEvent(const std::string &strEv, const std::string &strPath, int nTimeoutMs = 8000);
    bool WaitCount(const std::string &strEv, size_t nCount, int nTimeoutMs = 8000);
    std::vector<nlohmann::json> Events(const std::string &strEv = "");
    uint16_t Port() const { return m_wPort; }
    // Runs the script to its end with these arguments (as the benchmark's reference client).
    static int RunScript(const std::vector<std::string> &vArgs);

private:
    void ReadLoop();
    int m_nPid = -1;
    int m_nStdin = -1;
    int m_nStdout = -1;
    uint16_t m_wPort = 0;
    std::thread m_tReader;
    std::mutex m_mtx;
    std::condition_variable m_cv;
    std::vector<nlohmann::json> m_vEvents;
};

struct TLwsEvent {
    int32_t nConnID;
    int32_t eEvent;
    std::string strData;
    int32_t bBinary;
};

// Every event a stack's callback receives, in order.
class CLwsEvents {
public:
    static int32_t Callback(HLwsHelperClient hInst, int32_t nConnID, int32_t eEvent, const void *pData,
                            uint32_t dwLen, void *pvUser, int32_t bBinary);
    bool WaitCount(int32_t eEvent, size_t nCount, int nTimeoutMs = 8000);
    size_t Count(int32_t eEvent);
    std::vector<TLwsEvent> All();

private:
    std::mutex m_mtx;
    std::condition_variable m_cv;
    std::vector<TLwsEvent> m_vEvents;
};

// Parameters of a stack with one subprotocol "tessel-cgi" whose events go to ptEvents.
TLwsHelperClientParam LwsTestParam(CLwsEvents *ptEvents, bool bSsl = false, const char *szCa = nullptr,
                                   bool bAllowSelfSigned = false);
// A message of the text, in a buffer with the headroom, freed by the layer.
TLwsHelperMsg *LwsTestMsg(HLwsHelperClient hInst, const std::string &strText);
// A loopback port where nothing listens (just closed).
uint16_t LwsFreePort();

#endif
