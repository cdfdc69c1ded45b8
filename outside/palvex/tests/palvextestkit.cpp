/*
 * Helpers for the stream tests: X11 windows to play into, picture and sound measurements, and a
 * log of play events. Screenshot grabs a window and FfmpegFrames decodes a file, both to packed
 * 8-bit RGB, so that Psnr and BestMatch can compare the two. CEventLog gathers callbacks under a
 * mutex and lets a test wait until enough of them have come. Much of the work is done by command
 * line programs such as xwd, convert, ffmpeg, sox and Python with numpy, which must be installed
 * where the tests run.
 */
#include "palvextestkit.h"

// Before Xlib, whose macros (None, Bool) collide with GoogleTest's names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

#include "alsatestconf.h"
#include "testpaths.h"

namespace palvextest {

namespace {

// Whole, in one read: the pictures of a loop are tens of megabytes.
std::string ReadFile(const std::string &strPath)
{
    // Opening at the end makes tellg give the size. For a file that cannot be opened it gives -1,
    // and the result is an empty string.
    std::ifstream file(strPath, std::ios::binary | std::ios::ate);
    const std::streamoff nSize = file.tellg();
    std::string str(nSize > 0 ? static_cast<size_t>(nSize) : 0, '\0');
    file.seekg(0);
    file.read(&str[0], static_cast<std::streamsize>(str.size()));
    return str;
}

// Five seconds at most.
bool WaitForEvent(Display *pDisplay, int nType)
{
    for (int i = 0; i < 100; ++i) {
        // Xlib may already have read events into its own queue, and those would not wake a poll on
        // the connection, so the queue is emptied first. Events of other types are dropped.
        while (XPending(pDisplay) > 0) {
            XEvent ev;
            XNextEvent(pDisplay, &ev);
            if (ev.type == nType) {
                return true;
            }
        }
        pollfd pfd = {ConnectionNumber(pDisplay), POLLIN, 0};
        poll(&pfd, 1, 50);
    }
    return false;
}

}  // namespace

CTestWindow::CTestWindow(int nWidth, int nHeight, int nX, int nY) : m_pDisplay(nullptr), m_wnd(0), m_bMapped(false)
{
    // A negative coordinate asks for a place in a 4 by 4 grid of 320 by 256 cells, so that windows
    // do not all lie on one spot. Cell 5 lands at x = 5 % 4 * 320 = 320 and y = 5 / 4 * 256 = 256;
    // after 16 windows the cells are used again.
    if (nX < 0 || nY < 0) {
        static std::atomic<int> s_nCell{0};
        const int nCell = s_nCell++ % 16;
        nX = nCell % 4 * 320;
        nY = nCell / 4 * 256;
    }
    // Xlib wants this before its other calls when several threads use it.
    XInitThreads();
    // The X server of the run may still be coming up: two seconds of tries.
    for (int i = 0; i < 20 && m_pDisplay == nullptr; ++i) {
        m_pDisplay = XOpenDisplay(nullptr);
        if (m_pDisplay == nullptr) {
            poll(nullptr, 0, 100);
        }
    }
    // Without a display the window id stays 0 and m_bMapped false.
    if (m_pDisplay == nullptr) {
        return;
    }
    m_wnd = XCreateSimpleWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), nX, nY, static_cast<unsigned>(nWidth),
                                static_cast<unsigned>(nHeight), 0, 0, 0x404040);
    // The events have to be selected before the window is mapped, or MapNotify could be missed and
    // the wait would run to its end.
    XSelectInput(m_pDisplay, m_wnd, StructureNotifyMask);
    XMapWindow(m_pDisplay, m_wnd);
    m_bMapped = WaitForEvent(m_pDisplay, MapNotify);
}

CTestWindow::~CTestWindow()
{
    if (m_pDisplay != nullptr) {
        Destroy();
        XCloseDisplay(m_pDisplay);
    }
}

void CTestWindow::Resize(int nWidth, int nHeight)
{
    XResizeWindow(m_pDisplay, m_wnd, static_cast<unsigned>(nWidth), static_cast<unsigned>(nHeight));
    // Waits until the server has handled the request, so that another client, such as the xwd of
    // Screenshot, sees the new size.
    XSync(m_pDisplay, False);
}

void CTestWindow::Clear()
{
    // A width and height of 0 reach to the window's far edges, and False asks for no Expose
    // events.
    XClearArea(m_pDisplay, m_wnd, 0, 0, 0, 0, False);
    XSync(m_pDisplay, False);
}

void CTestWindow::Destroy()
{
    // A test may destroy the window early; the zeroed id keeps the destructor from doing it twice.
    if (m_wnd != 0) {
        XDestroyWindow(m_pDisplay, m_wnd);
        XSync(m_pDisplay, False);
        m_wnd = 0;
    }
}

std::string ArtefactDir()
{
    const std::string strDir = BinaryPath("test-artefacts/palvex");
    EXPECT_EQ(0, system(("mkdir -p '" + strDir + "'").c_str()));
    return strDir;
}

// Dumps the window with xwd, converts the dump to a PNG and to raw RGB, and has identify write the
// size, which the raw file does not carry. The steps are joined by &&, so a failure in one of them
// fails the test and returns an empty shot. The PNG stays as an artefact.
TShot Screenshot(uint32_t dwWnd, const std::string &strName)
{
    const std::string strBase = ArtefactDir() + "/" + strName;
    const std::string strCmd = "xwd -silent -id " + std::to_string(dwWnd) + " -out '" + strBase + ".xwd' && convert '" +
                               strBase + ".xwd' '" + strBase + ".png' && convert '" + strBase +
                               ".xwd' -depth 8 'rgb:" + strBase + ".rgb' && identify -format '%w %h' '" + strBase +
                               ".png' > '" + strBase + ".size'";
    TShot t;
    if (system(strCmd.c_str()) != 0) {
        ADD_FAILURE() << "screenshot failed: " << strCmd;
        return t;
    }
    sscanf(ReadFile(strBase + ".size").c_str(), "%d %d", &t.nWidth, &t.nHeight);
    const std::string strRgb = ReadFile(strBase + ".rgb");
    t.vRgb.assign(strRgb.begin(), strRgb.end());
    t.strPng = strBase + ".png";
    // Three bytes a pixel: 352 by 288 must give 304128 bytes.
    EXPECT_EQ(static_cast<size_t>(t.nWidth) * t.nHeight * 3, t.vRgb.size()) << strName;
    remove((strBase + ".xwd").c_str());
    remove((strBase + ".rgb").c_str());
    remove((strBase + ".size").c_str());
    std::cout << "screenshot: " << t.strPng << "\n";
    return t;
}

std::vector<std::vector<uint8_t>> FfmpegFrames(const std::string &strFile, int nWidth, int nHeight,
                                               const std::string &strScale)
{
    // one name per process: test programs of this folder run side by side
    const std::string strOut = ArtefactDir() + "/frames-" + std::to_string(getpid()) + ".rgb";
    const std::string strCmd = "ffmpeg -v error -y -i '" + strFile + "' " +
                               (strScale.empty() ? "" : "-vf " + strScale + " ") + "-f rawvideo -pix_fmt rgb24 '" +
                               strOut + "'";
    EXPECT_EQ(0, system(strCmd.c_str())) << strCmd;
    const std::string strRgb = ReadFile(strOut);
    remove(strOut.c_str());
    // Raw video has no marks between frames, so nWidth and nHeight must be the size after scaling.
    // A partial frame at the end is left out.
    const size_t nFrame = static_cast<size_t>(nWidth) * nHeight * 3;
    std::vector<std::vector<uint8_t>> v;
    for (size_t n = 0; nFrame > 0 && n + nFrame <= strRgb.size(); n += nFrame) {
        v.emplace_back(nFrame);
        memcpy(v.back().data(), strRgb.data() + n, nFrame);
    }
    return v;
}

double Psnr(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    // Pictures of different sizes score 0, so BestMatch never picks one.
    if (a.size() != b.size() || a.empty()) {
        return 0;
    }
    double dSum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        dSum += d * d;
    }
    const double dMse = dSum / static_cast<double>(a.size());
    // Equal pictures have no finite value, and 99 stands in for it. If every byte is off by 5, the
    // mean square is 25 and the result 10 * log10(65025 / 25), about 34.15 dB.
    return dMse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / dMse);
}

std::pair<int, double> BestMatch(const std::vector<uint8_t> &vShot, const std::vector<std::vector<uint8_t>> &vFrames)
{
    // The index stays -1 when no frame scores above 0; among equal scores the earliest frame wins.
    std::pair<int, double> best(-1, 0.0);
    for (size_t i = 0; i < vFrames.size(); ++i) {
        const double d = Psnr(vShot, vFrames[i]);
        if (d > best.second) {
            best = {static_cast<int>(i), d};
        }
    }
    return best;
}

std::vector<uint8_t> Crop(const std::vector<uint8_t> &vRgb, int nWidth, int nX, int nY, int nW, int nH)
{
    std::vector<uint8_t> v;
    for (int y = nY; y < nY + nH; ++y) {
        // Offset of the row's first wanted byte: with a width of 352, nX = 10 and y = 2 it is (704
        // + 10) * 3 = 2142. The rectangle has to lie within the picture.
        const size_t n = (static_cast<size_t>(y) * nWidth + nX) * 3;
        v.insert(v.end(), vRgb.begin() + static_cast<long>(n), vRgb.begin() + static_cast<long>(n + nW * 3));
    }
    return v;
}

std::string SavePng(const std::vector<uint8_t> &vRgb, int nWidth, int nHeight, const std::string &strName)
{
    const std::string strBase = ArtefactDir() + "/" + strName;
    {
        // The inner block closes the file, so all its bytes are written before convert reads it.
        std::ofstream file(strBase + ".rgb", std::ios::binary);
        file.write(reinterpret_cast<const char *>(vRgb.data()), static_cast<std::streamsize>(vRgb.size()));
    }
    const std::string strCmd = "convert -size " + std::to_string(nWidth) + "x" + std::to_string(nHeight) +
                                " -depth 8 'rgb:" + strBase + ".rgb' '" + strBase + ".png'";
    EXPECT_EQ(0, system(strCmd.c_str())) << strCmd;
    remove((strBase + ".rgb").c_str());
    return strBase + ".png";
}

double ImageMagickPsnr(const std::string &strA, const std::string &strB)
{
    // compare writes its figure to standard error and exits 1 when the pictures differ
    const std::string strOut = RunOutput("compare -metric PSNR '" + strA + "' '" + strB + "' null: 2>&1; true");
    // Equal pictures give "inf", turned into 99 as in Psnr, so that both functions can be held to
    // the same limits.
    return strOut.compare(0, 3, "inf") == 0 ? 99.0 : atof(strOut.c_str());
}

TSoundFacts SoundFacts(const std::string &strRawFile, int nRate, const std::vector<int> &vHz)
{
    std::string strHz;
    for (int n : vHz) {
        strHz += " " + std::to_string(n);
    }
    // The script prints the strongest frequency, the RMS level, the sample count and, for each
    // frequency asked for, the share of power within 25 Hz of it. The first bin, the constant
    // offset, is left out of the total, and "or 1" avoids a division by zero on silence.
    const std::string strOut = RunOutput(
        "/usr/bin/python3 -c 'import sys, numpy\n"
        "s = numpy.fromfile(sys.argv[1], \"<i2\").astype(float); r = int(sys.argv[2]); hz = [float(x) for x in sys.argv[3:]]\n"
        "if len(s) < 2: print(0, 0, len(s), *[0 for x in hz]); sys.exit()\n"
        "p = abs(numpy.fft.rfft(s)) ** 2; f = numpy.fft.rfftfreq(len(s), 1 / r); t = p[1:].sum() or 1\n"
        "print(f[numpy.argmax(p)], numpy.sqrt((s ** 2).mean()), len(s), *[p[abs(f - x) < 25].sum() / t for x in hz])' '" +
        strRawFile + "' " + std::to_string(nRate) + strHz);
    TSoundFacts t;
    std::istringstream in(strOut);
    in >> t.dHz >> t.dRms >> t.nSamples;
    for (size_t i = 0; i < vHz.size(); ++i) {
        // A value that cannot be read counts as 0, so vShare has as many entries as vHz.
        double d = 0;
        in >> d;
        t.vShare.push_back(d);
    }
    return t;
}

bool UseTestSoundDevices(const std::string &strDir, int nMicHz)
{
    // Starting from an empty directory keeps sound from an earlier run out of the results.
    RunOutput("rm -rf '" + strDir + "' && mkdir -p '" + strDir + "'");
    std::ofstream(strDir + "/asound.conf") << AlsaTestFilePcm(strDir, "!default", "the test's speaker and microphone");
    // The microphone's input is a file of ten seconds of a sine at nMicHz, 16-bit mono at 8000 Hz
    // and half volume.
    if (system(("sox -n -r 8000 -c 1 -b 16 -e signed -t raw '" + strDir + "/!default.in' synth 10 sine " +
                std::to_string(nMicHz) + " vol 0.5")
                   .c_str()) != 0) {
        return false;
    }
    // ALSA looks at this variable when it loads its configuration, so this function has to run
    // before the process opens a sound device.
    return setenv("ALSA_CONFIG_PATH", (strDir + "/asound.conf").c_str(), 1) == 0;
}

std::string FileBytes(const std::string &strPath, size_t nFrom)
{
    const std::string str = ReadFile(strPath);
    // A start beyond the end gives an empty string, where substr alone would throw.
    return nFrom < str.size() ? str.substr(nFrom) : std::string();
}

std::string RunOutput(const std::string &strCommand)
{
    std::string strOut;
    // Only standard output is caught, so a command whose messages matter has to redirect them
    // itself. The exit status is not passed on.
    FILE *p = popen(strCommand.c_str(), "r");
    if (p == nullptr) {
        return strOut;
    }
    char ach[4096];
    size_t n;
    while ((n = fread(ach, 1, sizeof(ach), p)) > 0) {
        strOut.append(ach, n);
    }
    pclose(p);
    return strOut;
}

CEventLog::CEventLog() : m_tStart(std::chrono::steady_clock::now()) {}

void CEventLog::CallBack(TDecCallBackInfo tInfo)
{
    CEventLog *p = static_cast<CEventLog *>(tInfo.pUser);
    std::lock_guard<std::mutex> lock(p->m_mtx);
    // The time is taken under the lock, so the entries' times never run backwards.
    p->m_vEvents.push_back(TEvent{tInfo.nEvent, tInfo.dwParam, tInfo.dwHandle, p->Now()});
    p->m_cv.notify_all();
}

std::vector<TEvent> CEventLog::Events()
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_vEvents;
}

int CEventLog::Count(int nEvent)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    int n = 0;
    for (const TEvent &t : m_vEvents) {
        n += t.nEvent == nEvent ? 1 : 0;
    }
    return n;
}

bool CEventLog::WaitFor(int nEvent, int nCount, int nTimeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mtx);
    // Counts all events since the log was made, not since this call: if three are already there, a
    // wait for three returns at once. The loop is written out here because Count would lock the
    // mutex that is already held.
    return m_cv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [&] {
        int n = 0;
        for (const TEvent &t : m_vEvents) {
            n += t.nEvent == nEvent ? 1 : 0;
        }
        return n >= nCount;
    });
}

double CEventLog::Now() const
{
    // Seconds since the log was made, by a clock that changes of the system time do not move.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_tStart).count();
}

std::string LiveUrl(uint16_t wRtspPort, int nChn, int nEnc)
{
    return "rtsp://127.0.0.1:" + std::to_string(wRtspPort) + "/live/chn" + std::to_string(nChn) + "/enc" +
           std::to_string(nEnc);
}

TDecRtspTcpPlayParam LiveParam(const std::string &strUrl, uint32_t dwWnd, PFDecPlayCallBack pfCallBack,
                               void *pUser, const char *pszUser, const char *pszPassword)
{
    TDecRtspTcpPlayParam t;
    // Fields not set below stay zero.
    memset(&t, 0, sizeof(t));
    t.nChnId = 1;
    snprintf(t.szUserName, sizeof(t.szUserName), "%s", pszUser);
    snprintf(t.szPassword, sizeof(t.szPassword), "%s", pszPassword);
    snprintf(t.szUrl, sizeof(t.szUrl), "%s", strUrl.c_str());
    t.dwWnd = dwWnd;
    t.nVideoNum = 1;
    t.nDecodeMode = 4;
    t.nDecodeThreads = 0;
    t.nTransport = 2;
    t.nStartDelay = 200;
    t.pfCallBack = pfCallBack;
    t.pUser = pUser;
    t.bLive = 1;
    return t;
}

}  // namespace palvextest
