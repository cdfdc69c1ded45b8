/*
 * Turns a stored sample into the bytes a decoder takes and writes them to the caller's frame
 * buffer. The base handler copies samples as they are, and the Divx handler can put the stream
 * header ahead of a sample on request. The byte-stream handler replaces the length before each
 * H.264 or H.265 unit with a start code, and at the first key frame it decides whether key frames
 * need the parameter sets put ahead of them. It remembers that decision, so a handler serves one
 * stream. Results are byte counts, 0 when there is nothing to deliver and negative for a stream
 * error.
 */
#include "mp4/readhandler.h"

#include <string.h>

#include <new>

#include "common/mfdebug.h"
#include "mediafile/mfcodes.h"

namespace {

/* The first-frame move of a stream that carries its own parameter sets
 * goes through a temporary buffer of this size. */
const u32 MOVE_BUFFER_SIZE = 2u * 1024 * 1024;

// The result is null for empty input and for a failed allocation alike; the constructors below
// then go on as if there were no configuration.
CRefArray<u8> CopyBytes(const u8 *pby, u32 dwLength)
{
    CRefArray<u8> pbyCopy;
    if (pby && dwLength) {
        pbyCopy.Assign(new (std::nothrow) u8[dwLength]);
        if (pbyCopy) {
            memcpy(pbyCopy.Get(), pby, dwLength);
        }
    }
    return pbyCopy;
}

void PutStartCode(u8 *pby)
{
    pby[0] = 0;
    pby[1] = 0;
    pby[2] = 0;
    pby[3] = 1;
}

} // namespace

// The size comes back as a signed number, so one of 2 GB or more is refused along with one that
// exceeds the buffer. A failed read also gives 0, which callers cannot tell from an empty sample.
s32 CReaderHandler::PlainRead(IMp4SampleSource *pMovie, u64 qwOffset, u32 dwSize, u8 *pbyOut, u32 dwCapacity)
{
    /* A size the table cannot vouch for never runs past the frame buffer. */
    if (dwSize > dwCapacity || (s32)dwSize < 0) {
        return 0;
    }
    if (dwSize == 0) {
        return 0;
    }
    return pMovie->ReadAt(qwOffset, pbyOut, dwSize) == MF_OK ? (s32)dwSize : 0;
}

s32 CReaderHandler::PrepareOutput(TFrameData *ptFrame, IMp4SampleSource *pMovie, u64 qwOffset, u32 dwSize,
                                  u32 dwBufferSize)
{
    return PlainRead(pMovie, qwOffset, dwSize, ptFrame->pbyFrameData, dwBufferSize);
}

CReaderHandlerDivx::CReaderHandlerDivx(const u8 *pbyConfig, u32 dwConfigLength)
    : m_dwHeaderLength(0), m_byHeaderRequest(0)
{
    /* The header starts at the first video-object-layer start code. */
    for (u32 i = 0; pbyConfig && dwConfigLength - i > 4; i++) {
        // Codes 0x20 to 0x2F start a video object layer, hence the mask. Found at offset 5 of a
        // 40-byte configuration, it gives a header of 35 bytes.
        if (pbyConfig[i] == 0 && pbyConfig[i + 1] == 0 && pbyConfig[i + 2] == 1 && (pbyConfig[i + 3] & 0xF0) == 0x20) {
            m_pbyHeader = CopyBytes(pbyConfig + i, dwConfigLength - i);
            m_dwHeaderLength = m_pbyHeader ? dwConfigLength - i : 0;
            break;
        }
    }
}

s32 CReaderHandlerDivx::PrepareOutput(TFrameData *ptFrame, IMp4SampleSource *pMovie, u64 qwOffset, u32 dwSize,
                                      u32 dwBufferSize)
{
    if (!m_byHeaderRequest) {
        return PlainRead(pMovie, qwOffset, dwSize, ptFrame->pbyFrameData, dwBufferSize);
    }
    // A request counts for one sample; later ones are read plainly until it is set again.
    m_byHeaderRequest = 0;
    // Must come before the copy, and it also keeps the remaining capacity passed to PlainRead from
    // wrapping.
    if (m_dwHeaderLength > dwBufferSize) {
        return 0;
    }
    if (m_dwHeaderLength) {
        memcpy(ptFrame->pbyFrameData, m_pbyHeader.Get(), m_dwHeaderLength);
    }
    s32 n = PlainRead(pMovie, qwOffset, dwSize, ptFrame->pbyFrameData + m_dwHeaderLength,
                      dwBufferSize - m_dwHeaderLength);
    // When the sample cannot be read the header is not delivered on its own.
    return n > 0 ? n + (s32)m_dwHeaderLength : 0;
}

CReaderHandlerByteStream::CReaderHandlerByteStream(const u8 *pbyConfig, u32 dwConfigLength, bool bHevc)
    : m_dwConfigLength(0), m_bHevc(bHevc), m_nLengthSize(0), m_byRequest(0), m_byFirstFrame(1), m_byPrependAlways(0)
{
    m_pbyConfig = CopyBytes(pbyConfig, dwConfigLength);
    if (!m_pbyConfig) {
        return;
    }
    m_dwConfigLength = dwConfigLength;
    const u8 *pby = m_pbyConfig.Get();
    if (!bHevc && dwConfigLength > 4) {
        // The low two bits hold the length size minus one, so 0xFF means 4 bytes. A configuration
        // that is missing or too short leaves the size at 0, and PrepareOutput then delivers
        // nothing.
        m_nLengthSize = (pby[4] & 3) + 1;
    } else if (bHevc && dwConfigLength > 21) {
        m_nLengthSize = (pby[21] & 3) + 1;
    }
}

u32 CReaderHandlerByteStream::GetFrameBufferSize(u32 dwMaxSampleSize)
{
    u32 dw = dwMaxSampleSize + m_dwConfigLength;
    // Each unit grows by 4 minus the length size when its length becomes a start code. Room is
    // added for twelve units: 24 bytes for 2-byte lengths.
    if (m_nLengthSize > 0 && m_nLengthSize < 4) {
        dw += 12 * (u32)(4 - m_nLengthSize);
    }
    return dw;
}

// Writes the parameter sets of the configuration, each behind a start code. Returns the bytes
// written, -1 for a unit type that does not belong there, or -2 when the buffer is too small. A
// configuration cut short is no error: the sets before the cut are kept.
s32 CReaderHandlerByteStream::WriteParamSets(u8 *pbyOut, u32 dwCapacity)
{
    /* Entries are read only as far as the configuration holds them. */
    const u8 *pby = m_pbyConfig.Get();
    u32 dwLen = m_dwConfigLength;
    u32 dwOut = 0;
    auto PutUnit = [&](u32 dwAt, u32 dwUnit) -> bool {
        // Unit lengths come from 16-bit fields, so adding 4 cannot overflow, and dwOut never
        // passes dwCapacity.
        if (dwUnit + 4 > dwCapacity - dwOut) {
            return false;
        }
        PutStartCode(pbyOut + dwOut);
        memcpy(pbyOut + dwOut + 4, pby + dwAt, dwUnit);
        dwOut += dwUnit + 4;
        return true;
    };
    if (m_bHevc) {
        if (dwLen < 23) {
            return 0;
        }
        u32 dwCount = pby[22];
        u32 dwAt = 23;
        for (u32 i = 0; i < dwCount && dwLen - dwAt >= 5; i++) {
            // The low six bits are the H.265 unit type. 32 to 34 are the parameter sets; 35, the
            // access unit delimiter, is refused, while 36 to 40 pass.
            u8 byType = pby[dwAt] & 0x3F;
            if (byType < 32 || byType > 40 || byType == 35) {
                MfPrint("[mp4lib]invalid nalu type \n");
                return -1;
            }
            u32 dwUnit = ((u32)pby[dwAt + 3] << 8) | pby[dwAt + 4];
            // The loop condition guarantees the five header bytes, so this subtraction cannot
            // wrap.
            if (dwUnit > dwLen - dwAt - 5) {
                break;
            }
            if (!PutUnit(dwAt + 5, dwUnit)) {
                return -2;
            }
            dwAt += 5 + dwUnit;
        }
        return (s32)dwOut;
    }
    if (dwLen < 6) {
        return 0;
    }
    u32 dwAt = 6;
    /* Sequence parameter sets, then a count byte and the picture parameter sets. */
    for (int nKind = 0; nKind < 2; nKind++) {
        u32 dwCount;
        if (nKind == 0) {
            // The low five bits are the count: 0xE1 means one set.
            dwCount = pby[5] & 0x1F;
        } else {
            if (dwAt >= dwLen) {
                break;
            }
            dwCount = pby[dwAt++];
        }
        for (u32 i = 0; i < dwCount; i++) {
            if (dwLen - dwAt < 2) {
                return (s32)dwOut;
            }
            u32 dwUnit = ((u32)pby[dwAt] << 8) | pby[dwAt + 1];
            if (dwUnit > dwLen - dwAt - 2) {
                return (s32)dwOut;
            }
            if (!PutUnit(dwAt + 2, dwUnit)) {
                return -2;
            }
            dwAt += 2 + dwUnit;
        }
    }
    return (s32)dwOut;
}

// Walks the sample unit by unit, reading each length and then the unit straight into its place
// behind a start code. With 2-byte lengths a single unit of 5 bytes takes 7 in the file and 9 in
// the output. On failure *pdwWritten stays 0, though part of the buffer may already be
// overwritten.
CReaderHandlerByteStream::EConvert CReaderHandlerByteStream::ConvertSample(IMp4SampleSource *pMovie, u64 qwOffset,
                                                                           u32 dwSize, u8 *pbyOut, u32 dwCapacity,
                                                                           u32 *pdwWritten, u16 *pwReadCode)
{
    u32 n = (u32)m_nLengthSize;
    u32 dwRemain = dwSize;
    u64 qwPos = qwOffset;
    u32 dwOut = 0;
    *pdwWritten = 0;
    *pwReadCode = MF_OK;
    // A rest no longer than a length field holds no unit data and is ignored; an empty sample
    // therefore converts to 0 bytes.
    while (dwRemain > n) {
        u8 abyLen[4] = {0, 0, 0, 0};
        u16 wRet = pMovie->ReadAt(qwPos, abyLen, n);
        if (wRet != MF_OK) {
            *pwReadCode = wRet;
            return CONVERT_READ;
        }
        u32 dwUnit = 0;
        for (u32 k = 0; k < n; k++) {
            dwUnit = (dwUnit << 8) | abyLen[k];
        }
        qwPos += n;
        dwRemain -= n;
        // The sum is 64-bit so that a huge length cannot wrap past the capacity test.
        if ((s32)dwUnit < 0 || dwUnit > dwRemain || (u64)dwUnit + 4 > dwCapacity) {
            return CONVERT_RANGE;
        }
        PutStartCode(pbyOut + dwOut);
        if (dwUnit) {
            wRet = pMovie->ReadAt(qwPos, pbyOut + dwOut + 4, dwUnit);
            if (wRet != MF_OK) {
                *pwReadCode = wRet;
                return CONVERT_READ;
            }
        }
        qwPos += dwUnit;
        dwRemain -= dwUnit;
        dwOut += dwUnit + 4;
        dwCapacity -= dwUnit + 4;
    }
    *pdwWritten = dwOut;
    return CONVERT_OK;
}

// Source and target overlap when the frame is longer than the sets before it, so memcpy needs the
// temporary buffer. Without one, or for a frame larger than it, memmove does the same job in
// place.
void CReaderHandlerByteStream::MoveToFront(u8 *pbyBuffer, u32 dwFrom, u32 dwLength)
{
    u8 *pbyTemp = new (std::nothrow) u8[MOVE_BUFFER_SIZE];
    LogMoveBuffer(pbyTemp != nullptr);
    if (pbyTemp && dwLength <= MOVE_BUFFER_SIZE) {
        memcpy(pbyTemp, pbyBuffer + dwFrom, dwLength);
        memcpy(pbyBuffer, pbyTemp, dwLength);
    } else {
        memmove(pbyBuffer, pbyBuffer + dwFrom, dwLength);
    }
    delete[] pbyTemp;
}

s32 CReaderHandlerByteStream::PrepareOutput(TFrameData *ptFrame, IMp4SampleSource *pMovie, u64 qwOffset, u32 dwSize,
                                            u32 dwBufferSize)
{
    if (m_nLengthSize == 0 || (s32)dwSize < 0) {
        return 0;
    }
    m_byRequest = 0;
    u8 *pbyOut = ptFrame->pbyFrameData;
    u32 dwWritten = 0;
    u16 wReadCode = MF_OK;

    // The sets are written first and the sample converted behind them, because only the converted
    // sample shows whether it brings its own. With 40 bytes of sets and 1000 of sample, the result
    // is 1040 bytes, or the 1000 moved to the front.
    if (m_byFirstFrame && ptFrame->bKeyFrame) {
        m_byFirstFrame = 0;
        s32 nSets = WriteParamSets(pbyOut, dwBufferSize);
        if (nSets < 0) {
            // An invalid unit type is passed on as a stream error, while a buffer that is too
            // small counts as an empty frame.
            return nSets == -1 ? -1 : 0;
        }
        EConvert e = ConvertSample(pMovie, qwOffset, dwSize, pbyOut + nSets, dwBufferSize - (u32)nSets, &dwWritten,
                                   &wReadCode);
        if (e != CONVERT_OK) {
            /* The decision belongs to the first key frame that converts. */
            m_byFirstFrame = 1;
            if (e == CONVERT_RANGE) {
                return 0;
            }
            if (g_dwVxmFileDebugLevel) {
                MfPrint("[mp4lib]PrepareOutput %d!\n", wReadCode);
            }
            return wReadCode == MF_ERR_STREAM ? -1 : 0;
        }
        // Index nSets + 4 is the first byte behind the sample's first start code, the unit header;
        // more than 4 bytes must be written for it to exist.
        if (dwWritten > 4 && IsParamSetUnit(pbyOut[nSets + 4])) {
            /* The stream carries its parameter sets: only its own are kept. */
            MoveToFront(pbyOut, (u32)nSets, dwWritten);
            m_byPrependAlways = 0;
            return (s32)dwWritten;
        }
        // From now on each key frame gets the sets from the configuration, so that decoding can
        // start at any of them after a seek.
        m_byPrependAlways = 1;
        return nSets + (s32)dwWritten;
    }

    s32 nSets = 0;
    if (m_byPrependAlways && ptFrame->bKeyFrame) {
        nSets = WriteParamSets(pbyOut, dwBufferSize);
        if (nSets < 0) {
            return nSets == -1 ? -1 : 0;
        }
    }
    if (ConvertSample(pMovie, qwOffset, dwSize, pbyOut + nSets, dwBufferSize - (u32)nSets, &dwWritten, &wReadCode) !=
        CONVERT_OK) {
        return 0;
    }
    return nSets + (s32)dwWritten;
}

// MoveToFront reports the outcome of its allocation here. This version logs only a failure, the
// H.265 one logs both outcomes.
void CReaderHandlerH264ByteStream::LogMoveBuffer(bool bAllocated)
{
    if (!bAllocated) {
        MfPrint("[mp4lib] CReaderHandlerH264ByteStream::PrepareOutput() malloc error, use another way handling!\n");
    }
}

void CReaderHandlerH265ByteStream::LogMoveBuffer(bool bAllocated)
{
    if (bAllocated) {
        MfPrint("[mp4lib] CReaderHandlerH265ByteStream::PrepareOutput(), come to malloc branch!\n");
    } else {
        MfPrint("[mp4lib] CReaderHandlerH265ByteStream::PrepareOutput() malloc error, use another way handling!\n");
    }
}
