// The plain capture device on the audio-device layer's input. The layer
// delivers into whatever buffer is at the head of those in flight; a buffer
// comes back when full, or as it is when recording ends.
#include "audio/capture/capwinmm.h"

#include <string.h>
#include <time.h>

#include <algorithm>
#include <new>

#include "rdxlog.h"

namespace {

// nMs has to stay below 1000: the seconds field is fixed at 0, and nanosleep refuses a nanosecond
// part of a whole second or more.
void SleepMs(long nMs)
{
    struct timespec t = {0, nMs * 1000000L};
    nanosleep(&t, nullptr);
}

} // namespace

CAudioCapWinmm::CAudioCapWinmm()
    : m_pWaveIn(nullptr), m_pbyRead(nullptr), m_nEnded(0), m_dwSampleRate(0), m_wChannels(0), m_wBitWidth(0),
      m_dwBufferBytes(0)
{
    // Null data pointers let Release run its delete[] over all headers even if no Open ever came.
    for (TWaveHdr &t : m_atHdr) {
        t = TWaveHdr{nullptr, 0};
    }
}

CAudioCapWinmm::~CAudioCapWinmm()
{
    Release();
}

int CAudioCapWinmm::Open(uint32_t dwThreadId, uint32_t dwVolume, uint32_t dwSampleRate, uint16_t wChannels,
                         uint16_t wBitWidth, uint32_t dwBufferBytes, int nPlain, const char *szCapDeviceId,
                         const char *szRenDeviceId)
{
    // The default input, without reference; the layer needs no callback thread.
    (void)dwThreadId;
    (void)dwVolume;
    (void)nPlain;
    (void)szCapDeviceId;
    (void)szRenDeviceId;
    // Reopening starts from nothing: the old input is closed and both queues are emptied before
    // indexes are queued again.
    Release();
    const TAudDevFormat tFormat = {dwSampleRate, wChannels, wBitWidth};
    // CaptureAFrame hands out whole buffers, so one larger than a frame could never be delivered
    // and is refused at once.
    int nRet = dwBufferBytes <= AC_FRAME_BYTES ? AudDevInOpen(nullptr, &tFormat, dwBufferBytes, &m_pWaveIn)
                                               : AUDDEV_ERR_ARG;
    if (nRet != AUDDEV_OK) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "waveOutOpen failed, retno=%ld\n", (long)nRet);
        return AC_ERR_WAVEIN_OPEN;
    }
    m_dwBufferBytes = dwBufferBytes;
    for (int i = 0; i < AC_WAVEIN_BUFFERS; i++) {
        m_atHdr[i].pbyData = new (std::nothrow) uint8_t[dwBufferBytes]();
        if (m_atHdr[i].pbyData == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "malloc wdr[%d].lpData failed\n", i);
            // Release also covers a half-finished loop, since headers not reached yet still hold
            // null.
            Release();
            return AC_ERR_NO_MEMORY;
        }
        m_atHdr[i].dwRecorded = 0;
        // The queues hold indexes into m_atHdr, and their order is the order in which buffers are
        // filled and handed out.
        m_queInFlight.push_back(i);
    }
    m_pbyRead = new (std::nothrow) uint8_t[dwBufferBytes];
    if (m_pbyRead == nullptr) {
        Release();
        return AC_ERR_NO_MEMORY;
    }
    m_nEnded = 0;
    m_dwSampleRate = dwSampleRate;
    m_wChannels = wChannels;
    m_wBitWidth = wBitWidth;
    return 0;
}

// Takes what the input has delivered into the buffers in flight; true when
// anything came.
bool CAudioCapWinmm::Record()
{
    bool bCame = false;
    while (m_nEnded == 0 && !m_queInFlight.empty()) {
        uint32_t dwRoom = 0;
        // One read can bring a full buffer's worth, so the buffers in flight together need at
        // least that much room. With buffers of 2048 bytes, a lone one holding 500 has room for
        // 1548 and the loop stops; a second, empty one raises the room to 3596 and reading goes
        // on.
        for (int i : m_queInFlight) {
            dwRoom += m_dwBufferBytes - m_atHdr[i].dwRecorded;
        }
        if (dwRoom < m_dwBufferBytes) {
            break;
        }
        uint32_t dwGot = 0;
        const int nRet = AudDevInRead(m_pWaveIn, m_pbyRead, &dwGot, 0);
        bCame = bCame || dwGot > 0;
        // One delivery may span two buffers: if the head holds 1500 of 2048 bytes and 1000 come,
        // 548 fill it and send it to the returned queue, and the other 452 start the next one. The
        // room test above keeps the queue from running empty here.
        for (uint32_t dwDone = 0; dwDone < dwGot;) {
            TWaveHdr &t = m_atHdr[m_queInFlight.front()];
            const uint32_t n = std::min(dwGot - dwDone, m_dwBufferBytes - t.dwRecorded);
            memcpy(t.pbyData + t.dwRecorded, m_pbyRead + dwDone, n);
            t.dwRecorded += n;
            dwDone += n;
            if (t.dwRecorded == m_dwBufferBytes) {
                m_queReturned.push_back(m_queInFlight.front());
                m_queInFlight.pop_front();
            }
        }
        // Tested after the copy, so bytes that came with the timeout are already in their buffer.
        if (nRet == AUDDEV_TIMEOUT) {
            break;
        }
        // Unlike the shared-mode device, this one takes a silent packet as ordinary data.
        if (nRet != AUDDEV_OK && nRet != AUDDEV_SILENT) {
            // Recording has ended: every buffer comes back as it is.
            m_nEnded = nRet;
            RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "waveIn recording ended, retno=%ld\n", (long)nRet);
            // Appending keeps the order of recording: full buffers come first, then the partly
            // filled head, then the empty ones.
            m_queReturned.insert(m_queReturned.end(), m_queInFlight.begin(), m_queInFlight.end());
            m_queInFlight.clear();
        }
    }
    return bCame;
}

// Blocks until a buffer comes back, polling the input every 10 ms. If recording ends, Record
// returns all the buffers, so the wait ends too.
int CAudioCapWinmm::CaptureAFrame(TACapFrame *ptCapFrame, TACapFrame *ptRefFrame)
{
    (void)ptRefFrame;
    if (ptCapFrame == nullptr) {
        return AC_ERR_NULL_ARG;
    }
    if (m_pWaveIn == nullptr) {
        return AC_ERR_NOT_OPEN;
    }
    while (m_queReturned.empty()) {
        if (m_queInFlight.empty()) {
            // Nothing is in flight, so nothing can come back.
            return AC_ERR_NO_DATA;
        }
        Record();
        if (m_queReturned.empty()) {
            SleepMs(10);
        }
    }
    const int i = m_queReturned.front();
    TWaveHdr &t = m_atHdr[i];
    // Only the end of recording returns a buffer that is not full. A partly filled one gives
    // AC_ERR_PART_BUFFER and its bytes are not handed out; the empty ones behind it give
    // AC_ERR_NO_DATA, one per call. None goes back in flight.
    if (t.dwRecorded < m_dwBufferBytes) {
        m_queReturned.pop_front();
        const int nRet = t.dwRecorded > 0 ? AC_ERR_PART_BUFFER : AC_ERR_NO_DATA;
        t.dwRecorded = 0;
        return nRet;
    }
    if (!ACapFrameHasRoom(ptCapFrame, m_dwBufferBytes)) {
        // The buffer waits for a frame with room.
        return AC_ERR_NULL_ARG;
    }
    m_queReturned.pop_front();
    ACapFrameSetFormat(ptCapFrame, TAudDevFormat{m_dwSampleRate, m_wChannels, m_wBitWidth});
    memcpy(ptCapFrame->abyBuffer + ptCapFrame->dwLength, t.pbyData, m_dwBufferBytes);
    ptCapFrame->dwLength += m_dwBufferBytes;
    memset(t.pbyData, 0, m_dwBufferBytes);
    t.dwRecorded = 0;
    // Full buffers left over after the end are still delivered: the frame already holds this one's
    // samples although an error is returned.
    if (m_nEnded != 0) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "waveInAddBuffer failed, retno=%ld\n", (long)m_nEnded);
        return m_nEnded == AUDDEV_ERR_NO_DEVICE ? AC_ERR_NO_DATA : AC_ERR_NOT_SUPPORT;
    }
    // The emptied buffer joins the tail, behind those that are still to be filled.
    m_queInFlight.push_back(i);
    return 0;
}

// Stops the input before closing it, and frees the buffers only after that. CaptureAFrame sees the
// null input and answers AC_ERR_NOT_OPEN from then on.
void CAudioCapWinmm::Release()
{
    if (m_pWaveIn != nullptr) {
        AudDevInStop(m_pWaveIn);
        AudDevInClose(m_pWaveIn);
        m_pWaveIn = nullptr;
    }
    for (TWaveHdr &t : m_atHdr) {
        delete[] t.pbyData;
        t = TWaveHdr{nullptr, 0};
    }
    delete[] m_pbyRead;
    m_pbyRead = nullptr;
    m_queInFlight.clear();
    m_queReturned.clear();
    m_nEnded = 0;
}

// Unlike the shared-mode device, a second Close reports AC_ERR_NOT_OPEN, which is why Open and the
// destructor call Release directly.
int CAudioCapWinmm::Close()
{
    if (m_pWaveIn == nullptr) {
        return AC_ERR_NOT_OPEN;
    }
    Release();
    return 0;
}
