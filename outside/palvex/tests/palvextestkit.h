// What the decoding SDK's tests share: windows on the test's X server, xwd
// screenshots kept as artefacts, PSNR against ffmpeg's pictures, a log of the
// events a handle delivered, and play records filled as the client fills them.
#ifndef PALVEX_TESTS_PALVEXTESTKIT_H
#define PALVEX_TESTS_PALVEXTESTKIT_H

#include <stdint.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "palvex.h"

struct _XDisplay;

namespace palvextest {

// A mapped top-level window on the test's own connection. Without a place it
// takes the next cell of a 4 x 4 grid of 320 x 256, so that windows of one
// test never cover each other (a covered part is neither drawn nor seen).
class CTestWindow {
public:
    CTestWindow(int nWidth, int nHeight, int nX = -1, int nY = -1);
    ~CTestWindow();
    CTestWindow(const CTestWindow &) = delete;
    CTestWindow &operator=(const CTestWindow &) = delete;
    bool Ok() const { return m_wnd != 0 && m_bMapped; }
    uint32_t Id() const { return static_cast<uint32_t>(m_wnd); }
    void Resize(int nWidth, int nHeight);
    // Paints the whole window with its background, as an expose would.
    void Clear();
    void Destroy();

private:
    _XDisplay *m_pDisplay;
    unsigned long m_wnd;
    bool m_bMapped;
};

// A window's pixels as xwd saw them (RGB bytes, rows top first); the PNG
// stays in the build's test-artefacts folder.
struct TShot {
    std::vector<uint8_t> vRgb;
    int nWidth = 0;
    int nHeight = 0;
    std::string strPng;
};
TShot Screenshot(uint32_t dwWnd, const std::string &strName);
std::string ArtefactDir();

// Pictures of a file as ffmpeg decodes them (scaled when nWidth is set), RGB.
std::vector<std::vector<uint8_t>> FfmpegFrames(const std::string &strFile, int nWidth, int nHeight,
                                               const std::string &strScale = "");
double Psnr(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b);
// The best match among the frames: its index and PSNR.
std::pair<int, double> BestMatch(const std::vector<uint8_t> &vShot, const std::vector<std::vector<uint8_t>> &vFrames);
// A rectangle cut out of an RGB picture.
std::vector<uint8_t> Crop(const std::vector<uint8_t> &vRgb, int nWidth, int nX, int nY, int nW, int nH);
// Writes an RGB picture as PNG (ImageMagick) into the artefact folder; its path.
std::string SavePng(const std::vector<uint8_t> &vRgb, int nWidth, int nHeight, const std::string &strName);
// ImageMagick's "compare -metric PSNR" of two files.
double ImageMagickPsnr(const std::string &strA, const std::string &strB);
// Output of a shell command (standard output only).
std::string RunOutput(const std::string &strCommand);

// What numpy's FFT finds in raw 16-bit mono sound: the strongest frequency,
// the RMS, and the share of the energy within 25 Hz of each asked frequency.
struct TSoundFacts {
    double dHz = 0;
    double dRms = 0;
    std::vector<double> vShare;
    size_t nSamples = 0;
};
TSoundFacts SoundFacts(const std::string &strRawFile, int nRate, const std::vector<int> &vHz);
// Sound devices without a sound card: an ALSA configuration of its own in
// strDir (ALSA_CONFIG_PATH, read when a process first opens a device), whose
// default device writes strDir/!default.out and reads strDir/!default.in, a
// 10-second tone of nMicHz (16-bit mono, 8 kHz). False when it cannot be made.
bool UseTestSoundDevices(const std::string &strDir, int nMicHz);
// The bytes of a file from nFrom on (all when nFrom is 0).
std::string FileBytes(const std::string &strPath, size_t nFrom = 0);

struct TEvent {
    int nEvent;
    uint32_t dwParam;
    uint32_t dwHandle;
    double dAt;  // seconds since the log began
};

// The play callback's events of one or more handles; pUser is the log.
class CEventLog {
public:
    CEventLog();
    static void CallBack(TDecCallBackInfo tInfo);
    std::vector<TEvent> Events();
    int Count(int nEvent);
    // Waits (bounded) until nCount events of nEvent came.
    bool WaitFor(int nEvent, int nCount, int nTimeoutMs);
    double Now() const;

private:
    std::mutex m_mtx;
    std::condition_variable m_cv;
    std::vector<TEvent> m_vEvents;
    std::chrono::steady_clock::time_point m_tStart;
};

// rtsp://127.0.0.1:<port>/live/chn<c>/enc<e>
std::string LiveUrl(uint16_t wRtspPort, int nChn, int nEnc = 1);
// The live view's record: user and password, decode mode 4 with 200 ms, the callback.
TDecRtspTcpPlayParam LiveParam(const std::string &strUrl, uint32_t dwWnd, PFDecPlayCallBack pfCallBack,
                               void *pUser, const char *pszUser = "admin", const char *pszPassword = "Demo@1234");

}  // namespace palvextest

#endif
