// The shared-mode capture device on the audio-device layer. A capture packet
// is what the input has delivered, 10 ms at most; the loopback gives blocks
// of 10 ms of what was rendered, or says that nothing was.
#include "audio/capture/capcore.h"

#include <string.h>

#include <new>

#include "rdxlog.h"

namespace {

// The layer's loopback flags "nothing rendered" as a silent packet.
const int kSilentFlag = 2;
// The limit itself passes, as both tests use a strict comparison. A faster capture rate makes Open
// fail, while a faster render rate just costs the reference.
const uint32_t kMaxRate = 48000;

// The caller makes the ring with its storage.
TRingBuffer *MakeRing()
{
    TRingBuffer *ptRing = new (std::nothrow) TRingBuffer();
    if (ptRing == nullptr) {
        return nullptr;
    }
    ptRing->pbyData = new (std::nothrow) uint8_t[AC_CORE_RING_BYTES];
    if (ptRing->pbyData == nullptr) {
        delete ptRing;
        // The header is freed first, so a caller gets either a ring with storage or null, never
        // half of one.
        return nullptr;
    }
    ptRing->dwCapacity = AC_CORE_RING_BYTES;
    // With one byte per element, the ring's counts compare directly with the byte sizes in
    // TakeCapture and TakeReference.
    ptRing->dwElemSize = 1;
    InitBuffer(ptRing);
    return ptRing;
}

// Takes the pointer by reference to null it, so that Close can run again without freeing a ring
// twice.
void FreeRing(TRingBuffer *&ptRing)
{
    if (ptRing != nullptr) {
        delete[] ptRing->pbyData;
        delete ptRing;
        ptRing = nullptr;
    }
}

uint32_t TenMsBytes(const TAudDevFormat &tFormat)
{
    // The division by 100 comes last to keep precision: 2 channels of 16 bits make 4 bytes, times
    // 48000 is 192000, so 10 ms are 1920 bytes. A zeroed format gives 0, which TakeReference tests
    // for.
    return (uint32_t)tFormat.wChannels * tFormat.wBits / 8 * tFormat.dwRate / 100;
}

// Null and the empty string both count as not given, and Open then uses the default devices.
bool IsGiven(const char *sz)
{
    return sz != nullptr && *sz != '\0';
}

// Moves 10 ms from the ring to the end of the frame; read elements are not
// kept, so writers may reuse their room at once.
void MoveTenMs(TRingBuffer *ptRing, TACapFrame *ptFrame, uint32_t dwBytes)
{
    // Nothing is checked here: the caller has to make sure beforehand that the ring holds dwBytes
    // and that the frame has room for them.
    ReadBuffer(ptRing, nullptr, ptFrame->abyBuffer + ptFrame->dwLength, dwBytes, 1);
    ResetCachePos(ptRing);
    ptFrame->dwLength += dwBytes;
}

} // namespace

// The null clients make CaptureAFrame answer AC_ERR_NO_CLIENT until an Open has succeeded.
CAudioCoreCap::CAudioCoreCap()
    : m_pCapCaptureClient(nullptr), m_bCapDevice(false), m_tCapFormat{0, 0, 0}, m_pRenCaptureClient(nullptr),
      m_bRenDevice(false), m_tRenFormat{0, 0, 0}, m_ptCapRing(nullptr), m_ptRenRing(nullptr), m_nPlain(0)
{
    for (FILE *&pf : m_apfDump) {
        pf = nullptr;
    }
}

CAudioCoreCap::~CAudioCoreCap()
{
    Close();
}

int CAudioCoreCap::Open(uint32_t dwThreadId, uint32_t dwVolume, uint32_t dwSampleRate, uint16_t wChannels,
                        uint16_t wBitWidth, uint32_t dwBufferBytes, int nPlain, const char *szCapDeviceId,
                        const char *szRenDeviceId)
{
    // The shared mode sets the format; the stream converts what comes.
    (void)dwThreadId;
    (void)dwVolume;
    (void)dwSampleRate;
    (void)wChannels;
    (void)wBitWidth;
    (void)dwBufferBytes;
    // Everything from an earlier Open has to go first, since the code below overwrites the client
    // and ring pointers and would leak what they held.
    Close();
    m_nPlain = nPlain;
    m_bRenDevice = true;
    // With nPlain 1 only the loopback is used, and m_bCapDevice stays false as Close left it.
    // Otherwise the ids count only as a pair: if one is missing, the other is ignored and both
    // devices are the default ones.
    if (nPlain == 1) {
        m_strRenDevice = "default";
    } else if (IsGiven(szCapDeviceId) && IsGiven(szRenDeviceId)) {
        m_bCapDevice = true;
        m_strCapDevice = szCapDeviceId;
        m_strRenDevice = szRenDeviceId;
    } else {
        m_bCapDevice = true;
        m_strCapDevice = "default";
        m_strRenDevice = "default";
    }
    int nRet = m_bCapDevice ? OpenCapture() : 0;
    if (nRet != 0) {
        Close();
        return nRet;
    }
    // This fails only when the render device gives no mix format; a loopback that does not open
    // still returns 0, with a null client.
    nRet = OpenRender();
    if (nRet != 0) {
        Close();
        return nRet;
    }
    m_ptCapRing = MakeRing();
    m_ptRenRing = MakeRing();
    // If just one ring was made, Close frees it together with the clients opened above.
    if (m_ptCapRing == nullptr || m_ptRenRing == nullptr) {
        Close();
        return AC_ERR_NO_MEMORY;
    }
    return 0;
}

// Leaves the cleanup after a failure to Open, which calls Close on any result but 0.
int CAudioCoreCap::OpenCapture()
{
    // This only picks the wording of the log line; the name goes to the layer unchanged,
    // \"default\" included.
    const bool bById = m_strCapDevice != "default";
    int nRet = AudDevMixFormat(m_strCapDevice.c_str(), 0, &m_tCapFormat);
    if (nRet != AUDDEV_OK) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE,
                    bById ? "get CapDevice failed, hr=%d\n" : "Get default CapDevice failed, hr=%d\n", nRet);
        return nRet;
    }
    RdxPrintLog(RDX_LOG_INFO, AC_LOG_MODULE, "CAP samplerate:%d\n", (int)m_tCapFormat.dwRate);
    if (m_tCapFormat.dwRate > kMaxRate) {
        return AC_ERR_SAMPLERATE;
    }
    // The packet size asked for is 10 ms, and TakeCapture relies on it when it compares the ring's
    // room with that same size before each read.
    nRet = AudDevInOpen(m_strCapDevice.c_str(), &m_tCapFormat, TenMsBytes(m_tCapFormat), &m_pCapCaptureClient);
    if (nRet != AUDDEV_OK) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "m_CapAudioClient->Initialize failed, hr=%d\n", nRet);
        return nRet;
    }
    return 0;
}

// Tells two kinds of failure apart: without a mix format the whole Open fails, but a rate above
// the limit or a loopback that does not open leaves the client null and returns 0.
int CAudioCoreCap::OpenRender()
{
    int nRet = AudDevMixFormat(m_strRenDevice.c_str(), 1, &m_tRenFormat);
    if (nRet != AUDDEV_OK) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "m_RenDevice->Activate failed, hr=%d\n", nRet);
        ReleaseRender();
        return nRet;
    }
    if (m_tRenFormat.dwRate > kMaxRate) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "m_RenWaveFormat->nSamplesPerSec > 48000\n");
    } else if ((nRet = AudDevLoopOpen(m_strRenDevice.c_str(), &m_pRenCaptureClient)) != AUDDEV_OK) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "m_RenWaveFormat->Initialize failed, hr=%d\n", nRet);
    }
    if (m_pRenCaptureClient == nullptr) {
        // Capture goes on without echo reference.
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "m_RenAudioClient bRenAudioClentOK is FALSE.\n");
        ReleaseRender();
    }
    return 0;
}

// Serves both Close and the failure paths of OpenRender. The client is nulled, so the later Close
// does not hand the same one to the layer again.
void CAudioCoreCap::ReleaseRender()
{
    AudDevLoopClose(m_pRenCaptureClient);
    m_pRenCaptureClient = nullptr;
    m_bRenDevice = false;
    m_strRenDevice.clear();
    m_tRenFormat = TAudDevFormat{0, 0, 0};
}

// Can run any number of times, as each pointer is nulled once released. m_nPlain keeps its value,
// but CaptureAFrame still answers AC_ERR_NO_CLIENT, since both clients are null.
int CAudioCoreCap::Close()
{
    AudDevInClose(m_pCapCaptureClient);
    m_pCapCaptureClient = nullptr;
    m_bCapDevice = false;
    m_strCapDevice.clear();
    m_tCapFormat = TAudDevFormat{0, 0, 0};
    ReleaseRender();
    FreeRing(m_ptCapRing);
    FreeRing(m_ptRenRing);
    return 0;
}

int CAudioCoreCap::CaptureAFrame(TACapFrame *ptCapFrame, TACapFrame *ptRefFrame)
{
    if (ptCapFrame == nullptr || ptRefFrame == nullptr) {
        return AC_ERR_NULL_ARG;
    }
    // The client that must exist depends on the mode: the loopback when nPlain was 1, else the
    // microphone. A missing loopback in the second case is handled only after the capture.
    if (m_nPlain == 1 ? m_pRenCaptureClient == nullptr : m_pCapCaptureClient == nullptr) {
        return AC_ERR_NO_CLIENT;
    }
    // The microphone goes first, and its failure ends the call before the loopback is read. Once
    // it succeeds, ptCapFrame has grown by 10 ms even if the reference part then returns an error,
    // so a nonzero result does not mean that nothing was appended.
    if (m_pCapCaptureClient != nullptr) {
        int nRet = TakeCapture(ptCapFrame);
        if (nRet != 0) {
            return nRet;
        }
    }
    if (m_pRenCaptureClient == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "NULL == m_RenCaptureClient \n");
        return AC_ERR_NOT_ENOUGH;
    }
    return TakeReference(ptRefFrame);
}

// Drains the input into the ring until it times out or the ring lacks room for a packet, then
// hands out a single 10 ms block. The rest stays for later calls. With packets of 1920 bytes, an
// empty ring of 32768 takes 17 of them, 32640 bytes, before the loop stops.
int CAudioCoreCap::TakeCapture(TACapFrame *ptFrame)
{
    const uint32_t dwTenMs = TenMsBytes(m_tCapFormat);
    // What has come, while the ring has room for a packet.
    while (AvailableWrite(m_ptCapRing) >= dwTenMs) {
        uint32_t dwGot = 0;
        int nRet = AudDevInRead(m_pCapCaptureClient, m_abyPacket, &dwGot, 0);
        // A silent packet ends the call without being stored; packets read before it stay in the
        // ring for the next call.
        if (nRet == AUDDEV_SILENT) {
            RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "m_CapCaptureClient->GetBuffer  flags:%d %d framesAvailable:%d\n",
                        kSilentFlag, kSilentFlag, (int)(dwGot / (m_tCapFormat.wChannels * 2u)));
            return AC_ERR_NOT_SUPPORT;
        }
        // The bytes are stored before the result is judged, so data that comes along with a
        // timeout or an error is kept.
        if (dwGot > 0) {
            ACapFrameSetFormat(ptFrame, m_tCapFormat);
            uint32_t dwWritten = WriteBuffer(m_ptCapRing, m_abyPacket, dwGot);
            if (dwWritten < dwGot) {
                RdxPrintLog(RDX_LOG_DEBUG, AC_LOG_MODULE, "CAudioCoreCap::CaptureAFrame write cap data failed:%d",
                            (int)dwWritten);
            }
        }
        if (nRet == AUDDEV_TIMEOUT) {
            break;
        }
        if (nRet != AUDDEV_OK) {
            RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "m_CapCaptureClient->GetBuffer failed, hr=%d\n", nRet);
            return AC_ERR_NOT_SUPPORT;
        }
    }
    const uint32_t dwHeld = AvailableRead(m_ptCapRing);
    if (dwHeld < dwTenMs) {
        RdxPrintLog(RDX_LOG_DEBUG, AC_LOG_MODULE, "CAudioCoreCap::CaptureAFrame read cap data failed:%d",
                    (int)dwHeld);
        return AC_ERR_NOT_ENOUGH;
    }
    // Tested before the ring is read, so a full frame costs no samples: the 10 ms stay in the ring
    // for the next call.
    if (!ACapFrameHasRoom(ptFrame, dwTenMs)) {
        return AC_ERR_NULL_ARG;
    }
    ACapFrameSetFormat(ptFrame, m_tCapFormat);
    MoveTenMs(m_ptCapRing, ptFrame, dwTenMs);
    return 0;
}

// Reads at most one loopback block per call, adds it to the ring and hands out 10 ms if that much
// is held.
int CAudioCoreCap::TakeReference(TACapFrame *ptFrame)
{
    uint32_t dwGot = 0;
    TAudDevFormat tFormat = {0, 0, 0};
    int nRet = AudDevLoopRead(m_pRenCaptureClient, m_abyPacket, sizeof(m_abyPacket), &dwGot, &tFormat);
    // Returns before the ring is touched, so what it holds from earlier blocks stays there.
    if (nRet == AUDDEV_SILENT) {
        RdxPrintLog(RDX_LOG_DEBUG, AC_LOG_MODULE, "m_RenCaptureClient->GetBuffer  flags:%d\n", kSilentFlag);
        return AC_ERR_REF_SILENT;
    }
    // A successful read of no bytes skips both branches, and the call can still be served from
    // what the ring holds.
    if (nRet == AUDDEV_OK && dwGot > 0) {
        if (memcmp(&tFormat, &m_tRenFormat, sizeof(tFormat)) != 0) {
            // Another rendered format: what the ring holds is of the old one.
            m_tRenFormat = tFormat;
            InitBuffer(m_ptRenRing);
        }
        ACapFrameSetFormat(ptFrame, m_tRenFormat);
        if (AvailableWrite(m_ptRenRing) < dwGot) {
            RdxPrintLog(RDX_LOG_DEBUG, AC_LOG_MODULE, "CAudioCoreCap::CaptureAFrame write rend data failed:%d",
                        (int)AvailableWrite(m_ptRenRing));
            return AC_ERR_NOT_ENOUGH;
        }
        WriteBuffer(m_ptRenRing, m_abyPacket, dwGot);
    } else if (nRet != AUDDEV_OK) {
        // A block of a format too large for one frame.
        RdxPrintLog(RDX_LOG_DEBUG, AC_LOG_MODULE, "CAudioCoreCap::CaptureAFrame write rend data failed:%d", nRet);
        return AC_ERR_NOT_ENOUGH;
    }
    const uint32_t dwTenMs = TenMsBytes(m_tRenFormat);
    const uint32_t dwHeld = AvailableRead(m_ptRenRing);
    // The zero test is needed because no unsigned count is below 0: with an empty format the call
    // would otherwise report success with nothing appended.
    if (dwTenMs == 0 || dwHeld < dwTenMs) {
        RdxPrintLog(RDX_LOG_DEBUG, AC_LOG_MODULE, "CAudioCoreCap::CaptureAFrame read rend data failed:%d",
                    (int)dwHeld);
        return AC_ERR_NOT_ENOUGH;
    }
    // As in TakeCapture, the room is tested before the read, so that the block stays in the ring
    // if the frame is full.
    if (!ACapFrameHasRoom(ptFrame, dwTenMs)) {
        return AC_ERR_NULL_ARG;
    }
    ACapFrameSetFormat(ptFrame, m_tRenFormat);
    MoveTenMs(m_ptRenRing, ptFrame, dwTenMs);
    return 0;
}
