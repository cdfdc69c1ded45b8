// A port's display controls: colour, regions, refresh, vertical sync, window
// clearing, rotation, picture size, decoder mode, draw mode, display buffers,
// render state, OSD, image-processing modules, buffer reset and buffer
// levels. Most check the port's state and hand on to one player or decode
// stream call.
#include <stddef.h>
#include <string.h>

#include "core/api/rdxengine.h"
#include "core/proxy/vxdevproxy.h"
#include "core/proxy/vxproxydisplaystages.h"
#include "core/proxy/vxproxystages.h"
#include "rdxfont2bmp.h"
#include "rdxplay.h"

// Passes display settings through DispStages() to the video player on m_nVpPort or the decode
// stream on m_nVdPort, where -1 means there is no such stage. The stages answer 0 for success
// while the public operations answer 1, so each result is turned round on the way back. Refusals
// go through Fail or NotOpened, or set m_nLastError in place. Copies kept in the port, such as the
// colour, the angle, the decoder mode and the OSD state, change only after the stage accepted the
// value. The bitmap OSD and the text OSD share m_nOsdState and shut each other out on the screen.
#define VXPROXY_DISPLAY_FAIL(method, code) Fail(method, code, __FILE_NAME__, __LINE__)

namespace {
const int kNullArgument = 36;
const int kNotSupported = 34;
const int kOsdSize = 54;
const int kEmptyBitmap = 64;
// Regions the colour applies to; higher ones succeed unchanged.
const int kLastColorRegion = 5;
const int kLastDisplayRegion = 15;
const int kHighestColor = 128;
const int kNeutralColor = 64;
// Text OSD limits.
const int kMinFontSize = 16;
const int kMaxFontSize = 2000;
const int kMaxRotation = 360;
const int kDrawLayer = 1;
// With this layer CheckOsdText answers the text's size in the caller's record, and nothing is set
// on the player.
const int kMeasureLayer = 2;
// The font scale of a measured text: 72 dpi at 1920 x 1080.
const unsigned kBaseDpi = 72;
const unsigned kBaseWidth = 1920;
const unsigned kBaseHeight = 1080;

// The API's records are the modules' records, field for field.
static_assert(sizeof(PLAYVX_MODU_CONFIG) == sizeof(TVDModuConfig) &&
                  offsetof(PLAYVX_MODU_CONFIG, nSharpen) == VD_MODU_SHARPEN * sizeof(int32_t) &&
                  offsetof(PLAYVX_MODU_CONFIG, nFrc) == VD_MODU_FRC * sizeof(int32_t) &&
                  offsetof(PLAYVX_MODU_CONFIG, nStabilise) == VD_MODU_STABILISE * sizeof(int32_t) &&
                  offsetof(PLAYVX_MODU_CONFIG, anAdjust) == VD_MODU_ADJUST * sizeof(int32_t),
              "one module configuration layout");
// SetOsdParamInter hands the API's pointer to the player as a VXVP_OSD_PARAM without converting
// it. If either record changed alone, the player would read the wrong fields, so the build stops
// here instead.
static_assert(sizeof(PLAYVX_OSD_PARAM) == sizeof(VXVP_OSD_PARAM) &&
                  offsetof(PLAYVX_OSD_PARAM, pBmp) == offsetof(VXVP_OSD_PARAM, pBmp),
              "one bitmap OSD layout");
static_assert(sizeof(PLAYVX_MRTC_RECV_STATE) == sizeof(TVDMrtcRecvState), "one receiver state layout");
// The size is fixed at 32 bytes as well as the field's offset, so adding a field to the API's
// record breaks the build rather than its callers.
static_assert(sizeof(PLAYVX_RUNTIME_INFO) == 32 && offsetof(PLAYVX_RUNTIME_INFO, nErrorCode) ==
                                                      offsetof(TVDRunTimeInfo, nErrorCode),
              "one run-time record layout");
}  // namespace

// Looked up on every call, so stages put in by SetDisplayStages take effect from the next
// operation on.
IVXProxyDisplayStages *CVXDevProxy::DispStages() const
{
    return m_pDispStages != nullptr ? m_pDispStages : VXProxyDefaultDisplayStages();
}

// Only the pointer is stored, so the object must outlive its use by the port. Null goes back to
// the default stages.
void CVXDevProxy::SetDisplayStages(IVXProxyDisplayStages *pStages)
{
    m_pDispStages = pStages;
}

// The length comes from the member because anColor is really a pointer here, and its sizeof would
// be a pointer's. The caller must have room for the whole array.
void CVXDevProxy::Color(int anColor[4]) const
{
    memcpy(anColor, m_anColor, sizeof(m_anColor));
}

// Logs a refusal, notes the state error and returns 0, so that a caller can return it directly. It
// serves other state refusals too: SetRotateAngle uses it with "not stop". A null szText gives the
// general text about openfile or openstream.
int CVXDevProxy::NotOpened(const char *szMethod, const char *szText)
{
    if (szText != nullptr) {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]<%s> %s", m_nPort, szMethod, szText);
    } else {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]<%s>openfile or openstream not used", m_nPort, szMethod);
    }
    m_nLastError = VXPROXY_ERR_STATE;
    return 0;
}

// The checks run in order: player, open stream, region. A region above 5 therefore succeeds only
// on an open port with a player, and it leaves the stored colour alone.
int CVXDevProxy::SetColor(int nRegion, int nBrightness, int nContrast, int nSaturation, int nHue)
{
    static const char *const kMethod = "CVXDevProxy::SetColor";
    if (m_nVpPort == -1) {
        return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    if (!m_bOpen) {
        return NotOpened(kMethod, "not open stream");
    }
    if (nRegion > kLastColorRegion) {
        return 1;
    }
    int an[4] = {nBrightness, nContrast, nSaturation, nHue};
    // One value out of range resets all four, not just the bad one: brightness 200 with contrast
    // 50, saturation 50 and hue 50 sends 64, 64, 64, 64. The call still succeeds.
    if (nBrightness > kHighestColor || nContrast > kHighestColor || nSaturation > kHighestColor ||
        nHue > kHighestColor || nHue < 0) {
        for (int &n : an) {
            n = kNeutralColor;
        }
    }
    const int nRet = DispStages()->VpSetColor(m_nVpPort, nRegion, an[0], an[1], an[2], an[3]);
    if (nRet != 0) {
        return VXPROXY_DISPLAY_FAIL(kMethod, nRet);
    }
    // Stores what was really sent, so Color() shows the neutral values after a reset. There is one
    // array for the whole port: setting region 1 after region 0 overwrites region 0's values here.
    memcpy(m_anColor, an, sizeof(m_anColor));
    return 1;
}

// The open check comes before the window is stored, and the player check after it. A call for
// region 0 on an open port without a player thus fails but still changes m_hWnd.
int CVXDevProxy::SetDisplayRegion(int nRegion, RDX_RECT *pSource, RDX_HWND hWnd, int nEnable)
{
    static const char *const kMethod = "CVXDevProxy::SetDisplayRegion";
    if (!m_bOpen) {
        return NotOpened(kMethod, "not open stream");
    }
    // Region 0's window is the port's main window from here on, whatever follows.
    if (nRegion == 0) {
        m_hWnd = hWnd;
    }
    if (m_nVpPort == -1) {
        return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    if (nRegion > kLastDisplayRegion) {
        return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_RANGE);
    }
    const int nRet = DispStages()->VpSetDisplayRegion(m_nVpPort, nRegion, pSource, hWnd, nEnable);
    if (nRet != 0) {
        return VXPROXY_DISPLAY_FAIL(kMethod, nRet);
    }
    return 1;
}

// The argument is ignored; the player is asked to refresh as a whole.
int CVXDevProxy::RefreshPlay(int)
{
    static const char *const kMethod = "CVXDevProxy::RefreshPlay";
    if (m_nVpPort == -1) {
        return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    const int nRet = DispStages()->VpRefresh(m_nVpPort);
    return nRet != 0 ? VXPROXY_DISPLAY_FAIL(kMethod, nRet) : 1;
}

// Sets the decode stream first and the player second, and needs both ports. The result follows the
// player alone: if only the stream refuses, the call returns 1 and the stream's code stays in
// m_nLastError.
int CVXDevProxy::VerticalSyncEnable(int nEnable)
{
    static const char *const kMethod = "CVXDevProxy::VerticalSyncEnable";
    if (m_nVdPort == -1) {
        return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    // A stream that is gone is noted; the player still gets the setting.
    const int nStream = DispStages()->VdVerticalSyncEnable(m_nVdPort, nEnable);
    if (nStream != 0) {
        m_nLastError = nStream;
    }
    if (m_nVpPort == -1) {
        return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    const int nRet = DispStages()->VpVerticalSyncEnable(m_nVpPort, nEnable);
    return nRet != 0 ? VXPROXY_DISPLAY_FAIL(kMethod, nRet) : 1;
}

// Kind 1 asks the decode stream, any other kind asks the player. The decode port must exist in
// both cases, even when the player answers.
int CVXDevProxy::GetVerticalSync(int nCodecKind, int *pnValue)
{
    static const char *const kMethod = "CVXDevProxy::GetVerticalSync";
    if (pnValue == nullptr) {
        return VXPROXY_DISPLAY_FAIL(kMethod, kNullArgument);
    }
    if (m_nVdPort == -1) {
        return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    int nValue = 0;
    int nRet = 0;
    if (nCodecKind == 1) {
        nRet = DispStages()->VdGetVerticalSync(m_nVdPort, &nValue);
        // A setting of 2 is reported as off for the decode stream but as on for the player below,
        // so the caller gets a plain 0 or 1 for the settings 0 to 2.
        nValue = nValue == 2 ? 0 : nValue;
    } else {
        if (m_nVpPort == -1) {
            return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
        }
        nRet = DispStages()->VpGetVerticalSync(m_nVpPort, &nValue);
        nValue = nValue == 2 ? 1 : nValue;
    }
    if (nRet != 0) {
        return VXPROXY_DISPLAY_FAIL(kMethod, nRet);
    }
    *pnValue = nValue;
    return 1;
}

int CVXDevProxy::ClearWindow(int nMode)
{
    static const char *const kMethod = "CVXDevProxy::ClearWindow";
    if (m_nVpPort == -1) {
        return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    const int nRet = DispStages()->VpClearWindow(m_nVpPort, nMode);
    return nRet != 0 ? VXPROXY_DISPLAY_FAIL(kMethod, nRet) : 1;
}

// Answers from the port's stored size without asking a stage or checking whether a stream is open.
int CVXDevProxy::GetPictureSize(int *pnWidth, int *pnHeight)
{
    if (pnWidth == nullptr || pnHeight == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> input param null", m_nPort,
                    "CVXDevProxy::GetPictureSize");
        m_nLastError = kNullArgument;
        return 0;
    }
    *pnWidth = m_nLastPicWidth;
    *pnHeight = m_nLastPicHeight;
    return 1;
}

// The public entry adds two conditions to SetRotateAngleInter: the stream is open and the port's
// state is 0. Code that has to turn the picture in another state must call the inner method.
int CVXDevProxy::SetRotateAngle(int nAngle)
{
    static const char *const kMethod = "CVXDevProxy::SetRotateAngle";
    if (!m_bOpen) {
        return NotOpened(kMethod, "not open stream");
    }
    if (m_nState != 0) {
        return NotOpened(kMethod, "not stop");
    }
    return SetRotateAngleInter(nAngle);
}

int CVXDevProxy::SetRotateAngleInter(int nAngle)
{
    static const char *const kMethod = "CVXDevProxy::SetRotateAngleInter";
    // Angles are not normalised: 360 or -90 is refused, not taken as 0 or 270.
    if (nAngle != 0 && nAngle != 90 && nAngle != 180 && nAngle != 270) {
        m_nLastError = VXPROXY_ERR_RANGE;
        return 0;
    }
    if (m_nVpPort == -1) {
        return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    const int nRet = DispStages()->VpSetRotateAngle(m_nVpPort, nAngle);
    if (nRet != 0) {
        return VXPROXY_DISPLAY_FAIL(kMethod, nRet);
    }
    // Kept only once the player has taken the angle, so a refused call leaves the previous one in
    // force.
    m_nAngle = nAngle;
    return 1;
}

int CVXDevProxy::SetDecoderMode(int nMode)
{
    static const char *const kMethod = "CVXDevProxy::SetDecoderMode";
    if (m_nVdPort == -1) {
        return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    // The decoder mode can change only while the port is stopped. The check comes before the
    // stream is touched, so a refused call changes neither the stream nor m_nDecodeMode.
    if (!m_bStopped) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]already play", m_nPort);
        m_nLastError = VXPROXY_ERR_STATE;
        return 0;
    }
    const int nRet = DispStages()->VdSetDecoderMode(m_nVdPort, nMode);
    if (nRet != 0) {
        return VXPROXY_DISPLAY_FAIL(kMethod, nRet);
    }
    m_nDecodeMode = nMode;
    return 1;
}

int CVXDevProxy::GetDrawMode(int *pnMode)
{
    static const char *const kMethod = "CVXDevProxy::GetDrawMode";
    if (m_nVpPort == -1) {
        return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    const int nRet = DispStages()->VpGetDrawMode(m_nVpPort, pnMode);
    return nRet != 0 ? VXPROXY_DISPLAY_FAIL(kMethod, nRet) : 1;
}

// The number of display buffers can be set only between opening the stream and starting play: the
// port must be open and still stopped.
int CVXDevProxy::SetDisplayBuf(int nCount)
{
    static const char *const kMethod = "CVXDevProxy::SetDisplayBuf";
    if (m_nVpPort == -1) {
        return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    if (!m_bOpen) {
        return NotOpened(kMethod, nullptr);
    }
    if (!m_bStopped) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]already play", m_nPort);
        m_nLastError = VXPROXY_ERR_STATE;
        return 0;
    }
    const int nRet = DispStages()->VpSetDisplayBuf(m_nVpPort, nCount);
    return nRet != 0 ? VXPROXY_DISPLAY_FAIL(kMethod, nRet) : 1;
}

// The untyped pointers are written as int, so the caller must pass the addresses of int variables.
int CVXDevProxy::GetDisplayBuf(void *pnCount, void *pnSurfaces)
{
    static const char *const kMethod = "CVXDevProxy::GetDisplayBuf";
    if (m_nVpPort == -1) {
        return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    if (!m_bOpen) {
        return NotOpened(kMethod, nullptr);
    }
    const int nRet =
        DispStages()->VpGetDisplayBuf(m_nVpPort, static_cast<int *>(pnCount), static_cast<int *>(pnSurfaces));
    return nRet != 0 ? VXPROXY_DISPLAY_FAIL(kMethod, nRet) : 1;
}

// Types 1 and 2 go to the player as they are, type 0 sets decoder and player together, and any
// other type returns 1 without doing anything. Only type 0 needs a decode port and a value from 0
// to 2.
int CVXDevProxy::ConfigRenderState(int nType, int nValue)
{
    static const char *const kMethod = "CVXDevProxy::ConfigRenderState";
    if (m_nVpPort == -1) {
        return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    int nRet = 0;
    if (nType == 1 || nType == 2) {
        nRet = DispStages()->VpConfigRenderState(m_nVpPort, nType, nValue);
    } else if (nType != 0) {
        return 1;
    } else if (m_nVdPort == -1) {
        return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_NO_STREAM);
    } else if (nValue < 0 || nValue > 2) {
        return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_RANGE);
    } else {
        // The decoder's back buffer and the player's follow one setting.
        nRet = DispStages()->VdSetBackBuffer(m_nVdPort, nValue);
        // The player follows only if the decoder accepted the value, so a refusal by the decoder
        // leaves the player's setting as it was.
        if (nRet == 0) {
            nRet = DispStages()->VpConfigRenderState(m_nVpPort, 0, nValue);
        }
    }
    return nRet != 0 ? VXPROXY_DISPLAY_FAIL(kMethod, nRet) : 1;
}

// A null record is refused only when the OSD is switched on; switching it off needs no record.
int CVXDevProxy::SetOsdParam(void *pParam, int bOsdOn)
{
    if (pParam == nullptr && bOsdOn == 1) {
        m_nLastError = kNullArgument;
        return 0;
    }
    return SetOsdParamInter(pParam, bOsdOn);
}

int CVXDevProxy::SetOsdParamInter(void *pParam, int bOsdOn)
{
    static const char *const kMethod = "CVXDevProxy::SetOsdParamInter";
    if (m_nVpPort == -1) {
        return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    // State 2 means a text OSD from SetOsdParamEx is on the screen. It must be switched off there
    // first, and even a call that switches the bitmap OSD off is refused until then.
    if (m_nOsdState == 2) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> already set osdex", m_nPort, kMethod);
        m_nLastError = VXPROXY_ERR_STATE;
        return 0;
    }
    const int nRet = DispStages()->VpSetOsdParam(m_nVpPort, static_cast<const VXVP_OSD_PARAM *>(pParam), bOsdOn);
    if (nRet != 0) {
        return VXPROXY_DISPLAY_FAIL(kMethod, nRet);
    }
    // State 1 makes SetOsdParamEx refuse the screen until the bitmap OSD is switched off. Any
    // bOsdOn other than 1 counts as off.
    m_nOsdState = bOsdOn == 1 ? 1 : 0;
    return 1;
}

// Checks a text OSD by drawing it once and throwing the bitmap away, so a font or text that cannot
// be drawn is refused before any stage is changed. Returns 0 or an error code, unlike the public
// operations. *pbMeasured tells the caller that the record now holds a size and must not be
// applied.
int CVXDevProxy::CheckOsdText(VX_OSD_MODECONFIG *pt, bool *pbMeasured)
{
    static const char *const kMethod = "CVXDevProxy::SetOsdParamEx";
    *pbMeasured = false;
    // strnlen looks at one character more than the limit at most, so a path of exactly
    // VX_OSD_FONTPATH_MAX characters passes, and a longer or unterminated one is recognised
    // without reading on.
    const bool bPathOk = pt->szFontPath == nullptr || strnlen(pt->szFontPath, VX_OSD_FONTPATH_MAX + 1) <=
                                                          static_cast<size_t>(VX_OSD_FONTPATH_MAX);
    if (pt->nFontSize < kMinFontSize || pt->nFontSize > kMaxFontSize || pt->nRotation < 0 ||
        pt->nRotation > kMaxRotation || (pt->nLayer != kDrawLayer && pt->nLayer != kMeasureLayer) || !bPathOk) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> param fail: size:%d[16,2000]; rote:%d[0,360);layer:%d[1]; %s",
                    m_nPort, kMethod, pt->nFontSize, pt->nRotation, pt->nLayer,
                    pt->szFontPath == nullptr ? "(null)" : bPathOk ? pt->szFontPath : "(font path too long)");
        return VXPROXY_ERR_RANGE;
    }
    // Stays 0 for the draw layer, and for a measurement that gives no stream size.
    unsigned dwDpi = 0;
    if (pt->nLayer == kMeasureLayer && pt->dwStreamWidth != 0 && pt->dwStreamHeight != 0) {
        // Scales 72 dpi by the stream's size against 1920 x 1080 and takes the smaller result.
        // 1280 x 720 gives 48 both ways; 3840 x 1080 gives 144 by width and 72 by height, so 72 is
        // used.
        const unsigned dwByWidth = pt->dwStreamWidth * kBaseDpi / kBaseWidth;
        const unsigned dwByHeight = pt->dwStreamHeight * kBaseDpi / kBaseHeight;
        dwDpi = dwByWidth < dwByHeight ? dwByWidth : dwByHeight;
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "test font dpi %u, stream size %u %u", dwDpi, pt->dwStreamWidth,
                    pt->dwStreamHeight);
    }
    char szText[VX_OSD_TEXT_LEN];
    memcpy(szText, pt->szText, sizeof(szText));
    // The text field may be full with no terminator, so the copy is always ended here, at the
    // price of its last character.
    szText[sizeof(szText) - 1] = '\0';
    TFont2BmpImage tImage;
    memset(&tImage, 0, sizeof(tImage));
    const int nRet = Font2Bmp(pt->szFontPath, szText, pt->dwColor, pt->nFontSize, pt->nRotation,
                              static_cast<int>(dwDpi), &tImage);
    if (nRet != 0) {
        return nRet;
    }
    // The renderer can succeed and still produce no bitmap; that counts as an error, not as an
    // empty text.
    if (tImage.pData == nullptr) {
        return kEmptyBitmap;
    }
    // Only the size is needed from here on. The width and height are in tImage itself and stay
    // valid after the bitmap is freed.
    FreeBmp(tImage.pData);
    if (pt->nLayer == kMeasureLayer) {
        // The answer reuses two input fields: the colour becomes the width in pixels and the font
        // size the height. The caller must fill both in again before using the record to draw.
        pt->dwColor = static_cast<uint32_t>(tImage.nWidth);
        pt->nFontSize = tImage.nHeight;
        *pbMeasured = true;
    }
    return 0;
}

// Applies one text OSD to the screen, the snapshots and the re-encoder, as the bits in dwMode ask.
// The targets are served in that order and the first failure ends the call, so targets already set
// keep the new text.
int CVXDevProxy::SetOsdParamEx(void *pConfig)
{
    static const char *const kMethod = "CVXDevProxy::SetOsdParamEx";
    VX_OSD_MODECONFIG *pt = static_cast<VX_OSD_MODECONFIG *>(pConfig);
    if (pt == nullptr) {
        return VXPROXY_DISPLAY_FAIL(kMethod, kNullArgument);
    }
    // The record must have exactly the expected size, which also catches a caller that never
    // filled dwSize in.
    if (pt->dwSize != VX_OSD_MODECONFIG_SIZE) {
        return VXPROXY_DISPLAY_FAIL(kMethod, kOsdSize);
    }
    // Font, path and layer are checked only when the text is switched on, so it can be switched
    // off with a record whose other fields are not filled in.
    const bool bText = pt->nEnable == 1;
    // The caller's record changes only where a measurement answers in it.
    VX_OSD_MODECONFIG tApply = *pt;
    if (bText) {
        bool bMeasured = false;
        const int nRet = CheckOsdText(pt, &bMeasured);
        if (nRet != 0) {
            return VXPROXY_DISPLAY_FAIL(kMethod, nRet);
        }
        // A measurement ends here, before any target is touched and whatever dwMode says.
        if (bMeasured) {
            return 1;
        }
        // Pure black is the renderers' transparent key.
        if ((tApply.dwColor & 0xFFFFFFu) == 0) {
            // Changes only the private copy, by the smallest step: 0xFF000000 becomes 0xFF000001,
            // which looks black but is not the key. The upper eight bits stay as they were.
            tApply.dwColor += 1;
        }
    }
    if ((tApply.dwMode & VX_OSD_MODE_SCREEN) != 0) {
        if (m_nVpPort == -1) {
            return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
        }
        // The bitmap OSD holds the screen, so the call ends here and the snapshot and re-encode
        // bits are not served either.
        if (m_nOsdState == 1) {
            RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> already set osd", m_nPort, kMethod);
            return 0;
        }
        const int nRet = DispStages()->VpSetOsdParamEx(m_nVpPort, &tApply);
        if (nRet != 0) {
            return VXPROXY_DISPLAY_FAIL(kMethod, nRet);
        }
        // Only the screen target changes the shared state; a text for snapshots or re-encoding
        // alone does not block SetOsdParam.
        m_nOsdState = bText ? 2 : 0;
    }
    if ((tApply.dwMode & VX_OSD_MODE_SNAPSHOT) != 0) {
        const int nRet = SetSnapshotOsd(&tApply);
        if (nRet != 0) {
            return VXPROXY_DISPLAY_FAIL(kMethod, nRet);
        }
    }
    if ((tApply.dwMode & VX_OSD_MODE_ENCODE) != 0) {
        const int nRet = SetReEncodeOsd(&tApply);
        if (nRet != 0) {
            return VXPROXY_DISPLAY_FAIL(kMethod, nRet);
        }
    }
    return 1;
}

// The first and last arguments are ignored. The path is handed to the player as input, while phWnd
// and pnOn are the outputs.
int CVXDevProxy::GetOsdParam(void *, void *szPath, void *phWnd, void *pnOn, void *)
{
    static const char *const kMethod = "CVXDevProxy::GetOsdParam";
    if (m_nVpPort == -1) {
        return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    const int nRet = DispStages()->VpGetOsdParam(m_nVpPort, static_cast<const char *>(szPath),
                                                 static_cast<RDX_HWND *>(phWnd), static_cast<int *>(pnOn));
    return nRet != 0 ? VXPROXY_DISPLAY_FAIL(kMethod, nRet) : 1;
}

// The API's record goes to the decode stream uncopied, which relies on the layout assertion at the
// top. nModules selects the modules, and it is passed after the record here.
int CVXDevProxy::SetModuConfig(int nModules, void *pConfig, int nEnable)
{
    static const char *const kMethod = "CVXDevProxy::SetModuConfig";
    if (m_nVdPort == -1) {
        return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    if (!m_bOpen) {
        return NotOpened(kMethod, nullptr);
    }
    const int nRet =
        DispStages()->VdSetModuConfig(m_nVdPort, static_cast<const TVDModuConfig *>(pConfig), nModules, nEnable);
    return nRet != 0 ? VXPROXY_DISPLAY_FAIL(kMethod, nRet) : 1;
}

// Both arguments are ignored; the decode stream gets nothing but its port number.
int CVXDevProxy::SetModuRegion(int, void *)
{
    static const char *const kMethod = "CVXDevProxy::SetModuRegion";
    if (m_nVdPort == -1) {
        return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    if (!m_bOpen) {
        return NotOpened(kMethod, nullptr);
    }
    const int nRet = DispStages()->VdSetModuRegion(m_nVdPort);
    return nRet != 0 ? VXPROXY_DISPLAY_FAIL(kMethod, nRet) : 1;
}

int CVXDevProxy::GetModuConfig(void *pnModules, void *pConfig)
{
    static const char *const kMethod = "CVXDevProxy::GetModuConfig";
    if (m_nVdPort == -1) {
        return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    if (!m_bOpen) {
        return NotOpened(kMethod, nullptr);
    }
    const int nRet =
        DispStages()->VdGetModuConfig(m_nVdPort, static_cast<TVDModuConfig *>(pConfig), static_cast<int *>(pnModules));
    return nRet != 0 ? VXPROXY_DISPLAY_FAIL(kMethod, nRet) : 1;
}

// No filter is ever set: types 0 to 4 end as not supported and all others as out of range. The
// port check still comes first.
int CVXDevProxy::DenoiseFilter(int, int nType)
{
    static const char *const kMethod = "CVXDevProxy::DenoiseFilter";
    if (m_nVdPort == -1) {
        return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    return VXPROXY_DISPLAY_FAIL(kMethod, nType >= 0 && nType <= 4 ? kNotSupported : VXPROXY_ERR_RANGE);
}

int CVXDevProxy::ResetBuffer(int nType)
{
    static const char *const kMethod = "CVXDevProxy::ResetBuffer";
    if (m_nVdPort == -1) {
        return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    // The decode stream empties its buffers only while it does not run.
    const bool bPaused = m_nState == 1 && SetPlayPause(1) != 0;
    int nRet = 0;
    // Types 1 and 3 reset the decode stream and type 2 the audio play buffers. The refused types
    // only set the error and break, so that the resume below still runs for them.
    switch (nType) {
    case 0: m_nLastError = kNotSupported; break;
    case 1:
    case 3: nRet = m_pStages->VdResetBuffer(m_nVdPort, nType); break;
    case 2: ResetAudioPlayBuffers(); break;
    default: m_nLastError = VXPROXY_ERR_RANGE; break;
    }
    // Resumes only what this call paused. A port that was paused before, or whose pause failed, is
    // left as it is.
    if (bPaused) {
        SetPlayPause(0);
    }
    if (nRet != 0) {
        return VXPROXY_DISPLAY_FAIL(kMethod, nRet);
    }
    // The refused types are listed again because they leave nRet at 0. Type 0 and anything outside
    // 1 to 3 return 0; the code is already in m_nLastError.
    return nType == 0 || nType > 3 || nType < 0 ? 0 : 1;
}

// Measures how much one buffer holds. Types 0, 2 and 5 ask the decode stream for frames, bytes and
// milliseconds, 1 and 3 ask the video cache for frames and bytes, 4 counts the pictures held for
// reverse play and 6 asks the audio ports.
int CVXDevProxy::GetSourceBufferRemain(int nType, int *pnValue)
{
    static const char *const kMethod = "CVXDevProxy::GetSourceBufferRemain";
    if (pnValue == nullptr) {
        return VXPROXY_DISPLAY_FAIL(kMethod, kNullArgument);
    }
    if (m_nVdPort == -1) {
        return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    // The decode stream's figures by the proxy's type.
    static const int kStreamType[] = {0, -1, 1, -1, -1, 2};
    uint32_t dwValue = 0;
    int nRet = 0;
    switch (nType) {
    case 0:
    case 2:
    case 5: nRet = DispStages()->VdGetBufferState(m_nVdPort, kStreamType[nType], &dwValue); break;
    case 4:
        nRet = DispStages()->VdGetReverseBuffered(m_nVdPort, &dwValue);
        // Only this type writes 0 on failure; for the others a failed call leaves *pnValue alone.
        if (nRet != 0) {
            *pnValue = 0;
        }
        break;
    case 1: dwValue = m_tCache.FrameCount(RDX_CACHE_SLOT_VIDEO); break;
    case 3: dwValue = m_tCache.HeldBytes(RDX_CACHE_SLOT_VIDEO); break;
    case 6: {
        if (!m_pStages->ApStarted()) {
            return VXPROXY_DISPLAY_FAIL(kMethod, VXPROXY_ERR_AP_NOT_STARTED);
        }
        // The last play port that holds anything answers.
        for (int nAp : m_anApPort) {
            // Ports holding 120, 0 and 80 give 80: an empty, failing or unused port does not
            // overwrite an earlier answer. If none holds anything the result is 0.
            int n = 0;
            if (nAp != -1 && DispStages()->ApGetAudioBufferValue(nAp, &n) == 0 && n > 0) {
                dwValue = static_cast<uint32_t>(n);
            }
        }
        break;
    }
    // An unknown type counts as success but writes nothing, so the caller keeps whatever value it
    // put there.
    default: return 1;
    }
    if (nRet != 0) {
        return VXPROXY_DISPLAY_FAIL(kMethod, nRet);
    }
    *pnValue = static_cast<int>(dwValue);
    return 1;
}
