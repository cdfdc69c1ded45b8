/*
 * Turns access units into picture records for the accelerator and picks the picture to show.
 * Process settles on a byte stream, then ProcessStream alternates between DecodeUnits, which reads
 * parameter sets and gathers slices until a picture ends, and FinishPicture, which submits it,
 * updates the order-count state and the picture buffers and may choose an output. m_bInPicture
 * marks the span from StartPicture to FinishPicture or AbandonPicture. Open must succeed before
 * Process does any work, and one bit reader and one unescape buffer serve parameter sets and slice
 * headers in turn.
 */
#include "video/codec/h264parser.h"

#include <string.h>

#include <new>

#include "ulx/ulxlog.h"
#include "video/codec/h264codes.h"
#include "video/codec/h264nal.h"

namespace {

const uint32_t kStagingSmall = 786432;
const uint32_t kStagingLarge = 2097152;

// Units that, after a picture's slices, begin the next access unit.
bool EndsPicture(uint8_t byType) { return (byType >= 6 && byType <= 9) || (byType >= 14 && byType <= 18); }

bool IsIntraSlice(uint32_t dwType) { return dwType == H264_SLICE_I || dwType == H264_SLICE_SI; }

}  // namespace

CH264DxvaParser::CH264DxvaParser()
    : m_pSink(nullptr),
      m_dwMaxWidth(0),
      m_dwMaxHeight(0),
      m_dwStagingBytes(0),
      m_pbyLengthPrefixed(nullptr),
      m_pbyRbsp(nullptr),
      m_pbySliceData(nullptr),
      m_dwSliceDataLen(0),
      m_atSps(nullptr),
      m_atPps(nullptr),
      m_tSlice(),
      m_tFirstSlice(),
      m_bInPicture(false),
      m_bOutputGiven(false),
      m_nCurBuf(-1),
      m_bSecondField(false),
      m_tPoc(),
      m_tPocState(),
      m_dwPictureCount(0),
      m_wSliceId(0),
      m_atList(),
      m_tPicParams(),
      m_tQmatrix(),
      m_atSlices(nullptr),
      m_atNals(),
      m_dwSliceCount(0)
{
}

CH264DxvaParser::~CH264DxvaParser() { Close(); }

// Closes first, so a second Open does not leak the earlier buffers. The sink is borrowed, not
// owned, and has to outlive its use here; with a null sink, pictures are parsed and tracked but
// not submitted.
int CH264DxvaParser::Open(uint32_t dwMaxWidth, uint32_t dwMaxHeight, IH264DxvaSink *pSink)
{
    Close();
    m_pSink = pSink;
    m_dwMaxWidth = dwMaxWidth;
    m_dwMaxHeight = dwMaxHeight;
    m_dwStagingBytes = dwMaxWidth <= 2048 ? kStagingSmall : kStagingLarge;
    m_atSps = new (std::nothrow) TH264Sps[H264_MAX_SPS]();
    m_atPps = new (std::nothrow) TH264Pps[H264_MAX_PPS]();
    m_pbyRbsp = new (std::nothrow) uint8_t[m_dwStagingBytes];
    if (m_atSps == nullptr || m_atPps == nullptr || m_pbyRbsp == nullptr) {
        Close();
        return H264_ERR_WORK_MEMORY;
    }
    m_pbyLengthPrefixed = new (std::nothrow) uint8_t[H264_LP_BUFFER_BYTES];
    if (m_pbyLengthPrefixed == nullptr) {
        Close();
        return H264_ERR_LP_BUFFER;
    }
    m_pbySliceData = new (std::nothrow) uint8_t[m_dwStagingBytes];
    m_atSlices = new (std::nothrow) DXVA_Slice_H264_Long[H264_MAX_SLICES];
    if (m_pbySliceData == nullptr || m_atSlices == nullptr) {
        Close();
        return H264_ERR_SLICE_BUFFER;
    }
    Reset();
    return H264_OK;
}

// Zeroing the sets also clears their bValid marks. Open ends with this call, so a reopened parser
// starts with fresh picture buffers and counts.
void CH264DxvaParser::Reset()
{
    if (m_atSps == nullptr) {
        return;
    }
    memset(static_cast<void *>(m_atSps), 0, sizeof(TH264Sps) * H264_MAX_SPS);
    memset(static_cast<void *>(m_atPps), 0, sizeof(TH264Pps) * H264_MAX_PPS);
    m_tDpb.Reset();
    m_tPocState = TH264PocState();
    m_bInPicture = false;
    m_dwPictureCount = 0;
    m_wSliceId = 0;
}

// Works at any stage of Open and when repeated, since delete[] ignores null and each pointer is
// nulled afterwards. A null m_atSps is also how Process and Reset recognise a closed parser.
void CH264DxvaParser::Close()
{
    delete[] m_atSps;
    delete[] m_atPps;
    delete[] m_pbyRbsp;
    delete[] m_pbyLengthPrefixed;
    delete[] m_pbySliceData;
    delete[] m_atSlices;
    m_atSps = nullptr;
    m_atPps = nullptr;
    m_pbyRbsp = nullptr;
    m_pbyLengthPrefixed = nullptr;
    m_pbySliceData = nullptr;
    m_atSlices = nullptr;
    m_bInPicture = false;
}

int CH264DxvaParser::Process(const uint8_t *pbyData, uint32_t dwLen, TH264DxvaOutput *ptOut)
{
    if (pbyData == nullptr) {
        return H264_ERR_NULL_DATA;
    }
    if (ptOut == nullptr) {
        return H264_ERR_NULL_OUTPUT;
    }
    if (m_atSps == nullptr) {
        return H264_ERR_NULL_DECODER;
    }
    ptOut->nSurface = -1;
    if (dwLen == 0) {
        return H264_ERR_EMPTY_INPUT;
    }
    // Open sets at least 786432, so the subtraction cannot wrap; the largest input is then 786429
    // bytes. The bound also lets any single unit fit m_pbyRbsp.
    if (dwLen > m_dwStagingBytes - 3) {
        return H264_ERR_AU_TOO_LARGE;
    }
    if (pbyData[0] != 0) {
        uint32_t dwStream = 0;
        const int nResult = H264LengthPrefixedToStream(pbyData, dwLen, m_pbyLengthPrefixed, &dwStream);
        if (nResult != H264_OK) {
            return nResult;
        }
        return ProcessStream(m_pbyLengthPrefixed, dwStream, ptOut);
    }
    return ProcessStream(pbyData, dwLen, ptOut);
}

// The data may hold several pictures, such as two fields. Each pass decodes up to a picture
// boundary, finishes that picture and goes on from the unit that ended it; an error leaves the
// rest unread.
int CH264DxvaParser::ProcessStream(const uint8_t *pbyData, uint32_t dwLen, TH264DxvaOutput *ptOut)
{
    m_bOutputGiven = false;
    uint32_t dwPos = 0;
    for (;;) {
        uint32_t dwConsumed = 0;
        int nResult = DecodeUnits(pbyData + dwPos, dwLen - dwPos, &dwConsumed);
        if (nResult != H264_OK) {
            AbandonPicture();
            return nResult;
        }
        if (m_bInPicture) {
            nResult = FinishPicture(ptOut);
            if (nResult != H264_OK) {
                return nResult;
            }
        }
        dwPos += dwConsumed;
        // What follows a unit of type 30 is not for this decoder.
        if (dwConsumed == 0 || dwLen - dwPos <= 3 || H264HasStopUnit(pbyData + dwPos, dwLen - dwPos)) {
            break;
        }
    }
    // Pictures may have been decoded even when the answer is H264_NO_PICTURE; they wait in the
    // picture buffers for a later call or Drain.
    return m_bOutputGiven ? H264_OK : H264_NO_PICTURE;
}

// Walks the units until one belongs to the next picture. That unit is left unconsumed:
// *pdwConsumed is the offset of its start code, and the next call reads it again, by then with
// m_bInPicture false. A picture still open at the end of the data is finished by ProcessStream.
int CH264DxvaParser::DecodeUnits(const uint8_t *pbyData, uint32_t dwLen, uint32_t *pdwConsumed)
{
    uint32_t dwAt = H264FindStartCode(pbyData, 0, dwLen);
    if (dwAt == dwLen) {
        return H264_ERR_NO_START_CODE;
    }
    while (dwAt < dwLen) {
        const uint32_t dwNal = dwAt + 3;
        const uint32_t dwNext = H264FindStartCode(pbyData, dwNal, dwLen);
        if (dwNal >= dwLen) {
            break; // a closing start code
        }
        uint32_t dwEnd = dwNext;
        // For 00 00 01 65 AA 00 00 00 01 the next start code is found at offset 6; stepping back
        // over the zero at 5 leaves 65 AA as the unit. A unit of zeros only comes out empty and
        // fails.
        while (dwEnd > dwNal && pbyData[dwEnd - 1] == 0) {
            --dwEnd; // trailing zeros belong to the next start code
        }
        if (dwEnd == dwNal) {
            return H264_ERR_NAL_HEADER;
        }
        const uint8_t *pbyNal = pbyData + dwNal;
        const uint32_t dwNalLen = dwEnd - dwNal;
        const uint8_t byType = pbyNal[0] & 0x1F;
        // Parameter sets (7 and 8) are among these types, so the sets a picture was started with
        // cannot change before FinishPicture reads them.
        if (m_bInPicture && EndsPicture(byType)) {
            *pdwConsumed = dwAt;
            return H264_OK;
        }
        int nResult = H264_OK;
        switch (byType) {
        case 1:
        case 5:
            // Overwrites m_tSlice even if the slice turns out to open the next picture;
            // m_tFirstSlice still describes the current one.
            nResult = ReadSliceHeader(pbyNal, dwNalLen);
            if (nResult == H264_OK && m_bInPicture &&
                H264StartsNewPicture(m_tFirstSlice, m_tSlice, m_atSps[m_tFirstSlice.dwSpsId])) {
                *pdwConsumed = dwAt;
                return H264_OK;
            }
            if (nResult == H264_OK) {
                nResult = AddSlice(pbyNal, dwNalLen);
            }
            break;
        case 7:
        case 8:
            nResult = ParameterSet(pbyNal, dwNalLen, byType);
            break;
        case 6:  // supplemental information: not used
        case 26: // not for this decoder
            break;
        case 2:
        case 3:
        case 4:
        case 9:
        case 12:
        case 13:
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
        case 22:
        case 23:
        case 30:
            break;
        default:
            nResult = H264_ERR_NAL_TYPE;
            break;
        }
        if (nResult != H264_OK) {
            return nResult;
        }
        dwAt = dwNext;
    }
    *pdwConsumed = dwLen;
    return H264_OK;
}

// Passes the result through unchanged and logs only when the reader itself has failed; a bitstream
// error raised for a forbidden value gives no line here.
int CH264DxvaParser::ReaderError(int nResult) const
{
    if (nResult == H264_BITSTREAM_ERROR && m_tBits.Failed()) {
        UlxPrintf(TRUE, FALSE, "bitstream out of range: start %p, end %p, %u bytes, %u bits\n",
                  static_cast<const void *>(m_pbyRbsp), static_cast<const void *>(m_pbyRbsp + m_tBits.Bytes()),
                  m_tBits.Bytes(), m_tBits.Bits());
    }
    return nResult;
}

int CH264DxvaParser::ParameterSet(const uint8_t *pbyNal, uint32_t dwLen, uint8_t byType)
{
    m_tBits.Init(m_pbyRbsp, H264Unescape(pbyNal, dwLen, m_pbyRbsp));
    m_tBits.U(8);
    uint32_t dwId = 0;
    // Parsed aside: a refused set leaves the one kept under its id as it was.
    if (byType == 7) {
        TH264Sps tSps;
        const int nResult = H264ParseSps(m_tBits, m_dwMaxWidth, m_dwMaxHeight, &tSps, &dwId, this);
        if (nResult == H264_OK) {
            m_atSps[dwId] = tSps;
        }
        return ReaderError(nResult);
    }
    TH264Pps tPps;
    const int nResult = H264ParsePps(m_tBits, &tPps, &dwId);
    if (nResult == H264_OK) {
        m_atPps[dwId] = tPps;
    }
    return ReaderError(nResult);
}

int CH264DxvaParser::ReadSliceHeader(const uint8_t *pbyNal, uint32_t dwLen)
{
    m_tBits.Init(m_pbyRbsp, H264Unescape(pbyNal, dwLen, m_pbyRbsp));
    const uint8_t byHeader = static_cast<uint8_t>(m_tBits.U(8));
    return ReaderError(H264ParseSliceHeader(m_tBits, byHeader, m_atSps, m_atPps, &m_tSlice));
}

// The order matters: counts are derived from the state the previous picture left, then a buffer is
// taken, and H264FillPicParams needs both. m_bInPicture is set only once a buffer is held, so
// AbandonPicture never drops one that was not taken.
int CH264DxvaParser::StartPicture()
{
    const TH264SliceHeader &tSlice = m_tSlice;
    const TH264Sps &tSps = m_atSps[tSlice.dwSpsId];
    if (tSlice.bIdr) {
        if (tSlice.dwFrameNum != 0) {
            UlxPrintf(TRUE, FALSE, "frame_num not equal to zero in IDR picture\n");
        }
        m_tDpb.StartIdr(tSlice.bNoOutputOfPriorPics);
    } else if (tSlice.bMmco5) {
        m_tDpb.StartOutputRun();
    }
    H264DerivePoc(tSps, tSlice, m_tPocState, &m_tPoc);
    m_nCurBuf = m_tDpb.TakeBuffer(tSlice, &m_bSecondField);
    if (m_nCurBuf < 0) {
        return H264_ERR_NO_PICTURE_BUFFER;
    }
    m_bInPicture = true;
    m_tFirstSlice = tSlice;
    m_dwSliceCount = 0;
    m_dwSliceDataLen = 0;
    ++m_dwPictureCount;
    H264FillPicParams(tSps, m_atPps[tSlice.dwPpsId], tSlice, m_tDpb, m_nCurBuf, m_tPoc, m_dwPictureCount,
                      &m_tPicParams);
    H264FillQmatrix(tSps, m_atPps[tSlice.dwPpsId], &m_tQmatrix);
    return H264_OK;
}

// Adds the slice in m_tSlice to the current picture, starting one if needed. The unit is kept
// whole, header byte and emulation-prevention bytes included, but without a start code; m_atNals
// tells where it lies.
int CH264DxvaParser::AddSlice(const uint8_t *pbyNal, uint32_t dwLen)
{
    if (!m_bInPicture) {
        const int nResult = StartPicture();
        if (nResult != H264_OK) {
            return nResult;
        }
    }
    if (m_dwSliceCount == H264_MAX_SLICES) {
        return H264_ERR_TOO_MANY_SLICES;
    }
    if (dwLen > m_dwStagingBytes - m_dwSliceDataLen) {
        return H264_ERR_AU_TOO_LARGE;
    }
    const TH264Sps &tSps = m_atSps[m_tSlice.dwSpsId];
    const uint32_t dwMaxFrameNum = 1u << (tSps.dwLog2MaxFrameNumMinus4 + 4);
    // Needed before BuildLists, because a frame number above the current one dates from before the
    // wrap: with a maximum of 16 and current number 1, a reference numbered 15 counts as -1.
    m_tDpb.UpdateFrameNumWrap(m_tSlice.dwFrameNum, dwMaxFrameNum);
    const TH264ListContext tCtx = {&m_tSlice, m_nCurBuf, H264PicOrderCnt(m_tPoc, m_tSlice.byStructure), dwMaxFrameNum,
                                   m_dwSliceCount};
    m_tDpb.BuildLists(tCtx, m_atList);

    DXVA_Slice_H264_Long &tEntry = m_atSlices[m_dwSliceCount];
    H264FillSliceEntry(m_tSlice, m_atList, m_tDpb, m_tPicParams, m_wSliceId++, &tEntry);
    // One slice of another type is enough to clear the flag for the whole picture, whatever slices
    // follow.
    if (!IsIntraSlice(m_tSlice.dwSliceType)) {
        m_tPicParams.wBitFields &= static_cast<uint16_t>(~DXVA_PP_INTRA_PIC);
    }
    memcpy(m_pbySliceData + m_dwSliceDataLen, pbyNal, dwLen);
    m_atNals[m_dwSliceCount].dwOffset = m_dwSliceDataLen;
    m_atNals[m_dwSliceCount].dwLength = dwLen;
    m_dwSliceDataLen += dwLen;
    ++m_dwSliceCount;
    if (m_pSink != nullptr) {
        m_pSink->OnSlice(m_tSlice, tEntry);
    }
    return H264_OK;
}

void CH264DxvaParser::OutputOf(int nBuf, TH264DxvaOutput *ptOut) const
{
    const TH264PicBuf &t = m_tDpb.Buffer(nBuf);
    ptOut->nSurface = t.bySurface;
    ptOut->dwWidth = t.dwOutWidth;
    ptOut->dwHeight = t.dwOutHeight;
    ptOut->dwPictureNo = t.dwPictureNo;
}

// Uses m_tFirstSlice because m_tSlice may already hold the next picture's header. A sink error is
// returned only at the end: the picture still has to be marked, or the reference state would no
// longer match the pictures after it.
int CH264DxvaParser::FinishPicture(TH264DxvaOutput *ptOut)
{
    const TH264Sps &tSps = m_atSps[m_tFirstSlice.dwSpsId];
    int nResult = H264_OK;
    if (m_pSink != nullptr) {
        // The last member is the macroblock count: 1920x1088 gives 120 * 68 = 8160 for a frame and
        // 4080 for one field.
        TH264DxvaPicture tPicture = {&m_tPicParams, &m_tQmatrix, m_atSlices, m_atNals, m_dwSliceCount,
                                     m_pbySliceData,
                                     (static_cast<uint32_t>(m_tPicParams.wFrameWidthInMbsMinus1) + 1) *
                                         (static_cast<uint32_t>(m_tPicParams.wFrameHeightInMbsMinus1) + 1) /
                                         (m_tFirstSlice.bFieldPic ? 2 : 1)};
        nResult = m_pSink->SubmitPicture(tPicture);
    }
    m_bInPicture = false;
    // Comes before MarkPicture, which must get the counts as moved by operation 5.
    H264PocAfterPicture(tSps, m_tFirstSlice, &m_tPoc, &m_tPocState);
    m_tDpb.MarkPicture(m_nCurBuf, m_tFirstSlice, m_tPoc, tSps.dwMaxNumRefFrames,
                       1u << (tSps.dwLog2MaxFrameNumMinus4 + 4), tSps.dwOutWidth, tSps.dwOutHeight,
                       m_dwPictureCount);
    // One picture per access unit can be handed on; the rest wait.
    if (!m_bOutputGiven) {
        const int nOut = m_tDpb.ChooseOutput(tSps.bReorderKnown, tSps.dwMaxNumReorderFrames);
        if (nOut >= 0) {
            OutputOf(nOut, ptOut);
            m_bOutputGiven = true;
        }
    }
    m_tDpb.RemoveUnused(m_nCurBuf, tSps.dwMaxNumRefFrames);
    return nResult;
}

void CH264DxvaParser::AbandonPicture()
{
    if (m_bInPicture) {
        m_tDpb.DropPicture(m_nCurBuf, m_bSecondField);
        m_bInPicture = false;
    }
}

// Hands out one picture per call, so emptying the buffers at the end of a stream takes repeated
// calls until H264_NO_PICTURE.
int CH264DxvaParser::Drain(TH264DxvaOutput *ptOut)
{
    if (ptOut == nullptr) {
        return H264_ERR_NULL_OUTPUT;
    }
    ptOut->nSurface = -1;
    const int nOut = m_tDpb.ChooseAnyOutput();
    if (nOut < 0) {
        return H264_NO_PICTURE;
    }
    OutputOf(nOut, ptOut);
    return H264_OK;
}
