// The write side of the ASF file engine. The Header Object keeps the size of
// its first write (the padding absorbs later growth), so the Data Object is
// written right behind it from the start and never moves.
#include <errno.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "asf/asfbytes.h"
#include "asf/asfcodecname.h"
#include "asf/asffile.h"
#include "common/mfdebug.h"
#include "common/mfsemhold.h"
#include "mediafile/mfcodes.h"

namespace {

// Result codes of the write side that this unit returns beside the shared MF_ codes.
enum {
    ASF_ERR_HEADER_SIZE = 2,
    ASF_ERR_SEM = 14,
    ASF_ERR_TOO_MANY = 16,
    ASF_ERR_QMZ_WRITE = 19
};

// Two bytes of stream number followed by four bytes of bitrate.
const u32 BITRATE_RECORD = 6;
const u64 SEND_DURATION_LEAD = 400000; /* 40 ms in 100 ns */

// A length of 0 succeeds without touching p, so a QMZ header without extra data passes.
bool WriteAll(FILE *pf, const void *p, size_t n)
{
    return n == 0 || fwrite(p, 1, n, pf) == n;
}

} // namespace

// Clearing the whole structure also resets the lengths, so no length outlives its text.
void CVxvASFFile::FreeWriteContent()
{
    AsfFree(&m_tWriteContent.pwTitle);
    AsfFree(&m_tWriteContent.pwAuthor);
    AsfFree(&m_tWriteContent.pwCopyright);
    AsfFree(&m_tWriteContent.pwDescription);
    memset(&m_tWriteContent, 0, sizeof(m_tWriteContent));
}

u16 CVxvASFFile::WriteOpen(const char *szPath, u16 wPrintLevel, TQmzFileHeader *ptQmz)
{
    if (!szPath) {
        return MF_ERR_BAD_ARG;
    }
    // A file still open from an earlier WriteOpen is closed before its handle is overwritten.
    Close();
    m_pfWrite = fopen(szPath, "wb");
    if (g_dwAsfPrintLevel) {
        MfPrint("asf writer open file:[%s], file desc:[0x%x]\n", szPath, m_pfWrite ? (u32)fileno(m_pfWrite) : 0u);
    }
    if (!m_pfWrite) {
        // errno is saved at once because the printing below may change it.
        int nErr = errno;
        if (m_wDumpFlag) {
            MfPrint("Open [%s] failed, errno:%d, %s!\n", szPath, nErr, strerror(nErr));
        }
        if (g_bAsfErrDebug) {
            MfPrint("writeopen --fopen-- file failed! file name:[%s] in CVxvASFFile\n", szPath);
        }
        return MF_ERR_OPEN;
    }
    // The semaphore is created once and used again by later opens. The write calls test it
    // together with m_pfWrite, so a file without one could not be written.
    if (!m_hSem && !UlxSemBCreate(&m_hSem)) {
        m_hSem = nullptr;
        Close();
        return ASF_ERR_SEM;
    }
    if (m_wDumpFlag) {
        MfPrint("Filename: %s\n", szPath);
    }
    SetPrintLevel(wPrintLevel);
    u64 qwPosition = 0;
    if (ptQmz) {
        u16 wRet = WriteQmzHeader(ptQmz);
        if (wRet != MF_OK) {
            return wRet;
        }
        // The ASF header starts behind the QMZ header. WriteHeadObject and BeginWriting add the
        // same m_tQmz.wHeaderLength to their positions, so it must stay unchanged while the file
        // is open.
        qwPosition = m_tQmz.wHeaderLength;
    }
    if (!SetWriteFile(m_pfWrite, qwPosition)) {
        return MF_ERR_SEEK;
    }
    return MF_OK;
}

// Writes 12 fixed bytes and then the extra data at the current position, which WriteOpen leaves at
// the start of the file. wHeaderLength is stored as the caller gave it and later decides where the
// ASF header begins, so it has to be 12 plus wExtraLength: 20 extra bytes need 32.
u16 CVxvASFFile::WriteQmzHeader(const TQmzFileHeader *ptQmz)
{
    /* The extra data has room for 1024 bytes; a longer length would read
     * past the caller's block. */
    if (ptQmz->wExtraLength > QMZ_MAX_EXTRA) {
        MfPrint("qmz file ext data more than 1024 bytes\n");
        return MF_ERR_BAD_ARG;
    }
    m_tQmz = *ptQmz;
    u8 abyFixed[QMZ_FIXED_LENGTH];
    AsfPutU32(abyFixed, m_tQmz.dwMagic);
    AsfPutU16(abyFixed + 4, m_tQmz.wVersion);
    AsfPutU16(abyFixed + 6, m_tQmz.wHeaderLength);
    AsfPutU16(abyFixed + 8, m_tQmz.wReserved);
    AsfPutU16(abyFixed + 10, m_tQmz.wDecoderId);
    // The last fixed piece is four bytes long and carries two fields, wReserved and wDecoderId.
    if (!WriteAll(m_pfWrite, abyFixed, 4) || !WriteAll(m_pfWrite, abyFixed + 4, 2) ||
        !WriteAll(m_pfWrite, abyFixed + 6, 2) || !WriteAll(m_pfWrite, abyFixed + 8, 4) ||
        !WriteAll(m_pfWrite, m_tQmz.abyExtra, m_tQmz.wExtraLength)) {
        MfPrint("file write fail\n");
        return ASF_ERR_QMZ_WRITE;
    }
    return MF_OK;
}

// Replaces the stored texts with copies, so the caller keeps its own buffers. The texts reach the
// file at the next WriteHeadObject, and once the header size is fixed any growth they cause must
// fit the padding.
u16 CVxvASFFile::SetContentDescriptionProperty(TContentDescription *ptContent)
{
    if (!ptContent) {
        MfPrint("piContentDescription pointer is null for write file, in CVxvASFFile\n");
        return MF_ERR_BAD_ARG;
    }
    FreeWriteContent();
    // Each row ties one source text to its destination, so the four texts share one copy loop.
    const struct {
        u16 wLen;
        const u16 *pwSrc;
        u16 *pwLen;
        u16 **ppwDest;
        const char *szTrace;
    } at[] = {
        {ptContent->wTitleLength, ptContent->pwTitle, &m_tWriteContent.wTitleLength, &m_tWriteContent.pwTitle,
         "[asflib 15 ]SetContentDescriptionProperty UlxAllocMem mem: %d at tick:%d\n"},
        {ptContent->wAuthorLength, ptContent->pwAuthor, &m_tWriteContent.wAuthorLength, &m_tWriteContent.pwAuthor,
         "[asflib 16 ]SetContentDescriptionProperty UlxAllocMem mem: %d at tick:%d\n"},
        {ptContent->wCopyrightLength, ptContent->pwCopyright, &m_tWriteContent.wCopyrightLength,
         &m_tWriteContent.pwCopyright, "[asflib 17 ]SetContentDescriptionProperty UlxAllocMem mem: %d at tick:%d\n"},
        {ptContent->wDescriptionLength, ptContent->pwDescription, &m_tWriteContent.wDescriptionLength,
         &m_tWriteContent.pwDescription,
         "[asflib 18 ]SetContentDescriptionProperty UlxAllocMem mem: %d at tick:%d\n"},
    };
    for (const auto &t : at) {
        /* A length without text would promise bytes that are not there. */
        if (t.wLen == 0 || !t.pwSrc) {
            continue;
        }
        u8 *pby = AsfAllocMem(t.wLen, t.szTrace);
        if (!pby) {
            // The texts copied so far are dropped too, so a failure leaves an empty description
            // and not half of one.
            FreeWriteContent();
            return MF_ERR_NO_MEMORY;
        }
        // wLen counts bytes, not 16-bit characters: a text of 5 characters has a length of 10.
        memcpy(pby, t.pwSrc, t.wLen);
        *t.ppwDest = reinterpret_cast<u16 *>(pby);
        *t.pwLen = t.wLen;
    }
    return MF_OK;
}

// Makes the node own deep copies of the codec and error correction data. The node must be zeroed
// or filled by an earlier call, because its old type decides which buffer is freed first.
u16 CVxvASFFile::SetStreamProperty(TAsfStreamNode *ptNode, const TStreamProperty *ptProperty)
{
    if (!ptNode || !ptProperty) {
        return MF_ERR_BAD_ARG;
    }
    /* A replaced stream gives up the buffers of its earlier properties. */
    TStreamProperty &t = ptNode->tProperty;
    // The old type is still needed here, so the buffers are freed before the assignment below
    // overwrites type and pointers.
    if (t.wStreamType == VXM_STREAM_AUDIO) {
        AsfFree(&t.tAudioMediaInfo.pbyCodecSpecificData);
    } else if (t.wStreamType == VXM_STREAM_VIDEO) {
        AsfFree(&t.tVideoMediaInfo.pbyCodecSpecificData);
    } else {
        AsfFree(&t.tOtherMediaInfo.pbyData);
    }
    AsfFree(&t.pbyErrorCorrectionData);

    // The assignment also copies the caller's pointers. Each is set to null before its own copy is
    // allocated, so the node does not end up freeing memory that belongs to the caller.
    t = *ptProperty;
    t.pbyErrorCorrectionData = nullptr;
    // A stream without a stated rate counts as 8000, both in its own bitrate record and in the sum
    // for the file.
    if (t.dwBitrate == 0) {
        t.dwBitrate = 8000;
    }
    if (t.wStreamType == VXM_STREAM_AUDIO) {
        TVxmAudioMediaInfo &a = t.tAudioMediaInfo;
        a.pbyCodecSpecificData = nullptr;
        const TVxmAudioMediaInfo &s = ptProperty->tAudioMediaInfo;
        if (s.wCodecSpecificDataSize && s.pbyCodecSpecificData) {
            a.pbyCodecSpecificData = CopyToNew(s.pbyCodecSpecificData, s.wCodecSpecificDataSize, 2,
                                               "[asflib 19 ]SetStreamProperty UlxAllocMem mem: %d at tick:%d\n");
            if (!a.pbyCodecSpecificData) {
                // The size is cleared with the missing buffer so that the header does not announce
                // bytes it cannot supply.
                a.wCodecSpecificDataSize = 0;
                return MF_ERR_NO_MEMORY;
            }
        } else {
            a.wCodecSpecificDataSize = 0;
        }
    } else if (t.wStreamType == VXM_STREAM_VIDEO) {
        TVxmVideoMediaInfo &v = t.tVideoMediaInfo;
        v.pbyCodecSpecificData = nullptr;
        const TVxmVideoMediaInfo &s = ptProperty->tVideoMediaInfo;
        // dwFormatDataSize includes the bitmap header, so only the part beyond it is copied: a
        // size of ASF_BITMAP_HEADER_SIZE + 12 copies 12 bytes.
        if (s.dwFormatDataSize > ASF_BITMAP_HEADER_SIZE && s.pbyCodecSpecificData) {
            v.pbyCodecSpecificData = CopyToNew(s.pbyCodecSpecificData, s.dwFormatDataSize - ASF_BITMAP_HEADER_SIZE, 1,
                                               "[asflib 20 ]SetStreamProperty UlxAllocMem mem: %d at tick:%d\n");
            if (!v.pbyCodecSpecificData) {
                v.dwFormatDataSize = ASF_BITMAP_HEADER_SIZE;
                return MF_ERR_NO_MEMORY;
            }
        } else if (s.dwFormatDataSize > ASF_BITMAP_HEADER_SIZE) {
            /* No bytes behind the bitmap header: none are announced. */
            v.dwFormatDataSize = ASF_BITMAP_HEADER_SIZE;
        }
    } else {
        TVxmOtherMediaInfo &o = t.tOtherMediaInfo;
        o.pbyData = nullptr;
        const TVxmOtherMediaInfo &s = ptProperty->tOtherMediaInfo;
        if (s.dwDataLength && s.pbyData) {
            o.pbyData = CopyToNew(s.pbyData, s.dwDataLength, 2,
                                  "[asflib 21 ]SetStreamProperty UlxAllocMem mem: %d at tick:%d\n");
            if (!o.pbyData) {
                o.dwDataLength = 0;
                return MF_ERR_NO_MEMORY;
            }
        } else {
            o.dwDataLength = 0;
        }
    }
    if (ptProperty->dwErrorCorrectionDataLength && ptProperty->pbyErrorCorrectionData) {
        t.pbyErrorCorrectionData = CopyToNew(ptProperty->pbyErrorCorrectionData, ptProperty->dwErrorCorrectionDataLength,
                                             0, "[asflib 22 ]SetStreamProperty UlxAllocMem mem: %d at tick:%d\n");
        if (!t.pbyErrorCorrectionData) {
            t.dwErrorCorrectionDataLength = 0;
            return MF_ERR_NO_MEMORY;
        }
    } else {
        t.dwErrorCorrectionDataLength = 0;
    }
    return MF_OK;
}

// Counts the streams numbered 1 to 63 that come before ptNode in the list. For streams 1, 70 and 2
// in that order the results are 0, -1 and 1. AddStream and BeginWriting hand out positions in the
// same way, so the three must change together.
s32 CVxvASFFile::DataPosition(const TAsfStreamNode *ptNode) const
{
    s32 nPosition = 0;
    for (const TAsfStreamNode *p = m_ptFirstStream; p; p = p->pNext) {
        bool bData = p->tProperty.byStreamNumber >= 1 && p->tProperty.byStreamNumber <= 63;
        if (p == ptNode) {
            return bData ? nPosition : -1;
        }
        nPosition += bData ? 1 : 0;
    }
    return -1;
}

// Adds a stream, or replaces the properties of one with the same number, and for a new stream
// writes the header again. The node is linked only after its copies and index entry have
// succeeded, so those failures leave the list as it was.
u16 CVxvASFFile::AddStream(TStreamProperty *ptProperty)
{
    if (!m_pfWrite || !m_hSem) {
        return MF_ERR_BAD_ARG;
    }
    CSemHold tHold(m_hSem);
    if (!ptProperty) {
        MfPrint("argument piStreamProperty pointer is null, in CVxvASFFile\n");
        return MF_ERR_BAD_ARG;
    }
    if (ptProperty->byStreamNumber < 1 || ptProperty->byStreamNumber > 127) {
        MfPrint("argument piStreamProperty's byStreamNumber is not valid, must be in range of 1~127, in CVxvASFFile\n");
        return MF_ERR_BAD_ARG;
    }
    // Works on the caller's structure itself, before anything is copied from it.
    AsfCodecToStored(ptProperty);
    if (TAsfStreamNode *ptNode = FindStream(ptProperty->byStreamNumber)) {
        // A replaced stream keeps its place, index and counters. The header is not written here;
        // the new properties go out with the next WriteHeadObject.
        return SetStreamProperty(ptNode, ptProperty);
    }
    bool bVideo = ptProperty->wStreamType == VXM_STREAM_VIDEO;
    // Tested before anything is allocated; it also keeps m_atIndexSpecifiers within its bounds.
    if (bVideo && m_wVideoIndexCount >= ASF_MAX_VIDEO_STREAMS) {
        MfPrint("[asffile]addstream: at most %d video streams, stream %u refused\n", ASF_MAX_VIDEO_STREAMS,
                ptProperty->byStreamNumber);
        return ASF_ERR_TOO_MANY;
    }
    TAsfStreamNode *ptNode = reinterpret_cast<TAsfStreamNode *>(AsfAllocMem(sizeof(TAsfStreamNode), nullptr));
    if (!ptNode) {
        return MF_ERR_NO_MEMORY;
    }
    u16 wRet = SetStreamProperty(ptNode, ptProperty);
    if (wRet != MF_OK) {
        // The node is not in the list yet, so it can be freed without unlinking.
        FreeStreamNode(ptNode);
        return wRet;
    }
    if (bVideo) {
        wRet = m_tDataObject.AddIndexStream(ptProperty->byStreamNumber);
        if (wRet != MF_OK) {
            FreeStreamNode(ptNode);
            return wRet;
        }
        m_atIndexSpecifiers[m_wVideoIndexCount++] = {ptProperty->byStreamNumber, 2};
        m_tFileProperty.wVideoStreamCount++;
    } else if (ptProperty->wStreamType == VXM_STREAM_AUDIO) {
        m_tFileProperty.wAudioStreamCount++;
    }
    // Indexes run from 0 in the order of adding and serve as record slots in FillHeaderRecords.
    ptNode->byIndex = m_ptLastStream ? (u8)(m_ptLastStream->byIndex + 1) : 0;
    if (m_ptLastStream) {
        m_ptLastStream->pNext = ptNode;
    } else {
        m_ptFirstStream = ptNode;
    }
    m_ptLastStream = ptNode;
    m_wStreamCount++;

    u32 dwPosition = 0;
    for (TAsfStreamNode *p = m_ptFirstStream; p; p = p->pNext) {
        // The number is at least 1 by the check on entry, so testing the upper limit gives the
        // same positions as DataPosition.
        if (p->tProperty.byStreamNumber <= 63) {
            m_tDataObject.SetVideoStreamNumber(dwPosition++, p->tProperty.byStreamNumber);
        }
    }
    if (g_dwAsfPrintLevel) {
        MfPrint("[asffile]addstream: streamnumber:[%u]\n", ptProperty->byStreamNumber);
    }
    // The end is measured first because WriteHeadObject moves the write position back to the
    // header. BeginWriting later sets the final place of the Data Object.
    s64 qwEnd = FileSeek(m_pfWrite, 0, SEEK_END);
    wRet = WriteHeadObject();
    if (wRet != MF_OK) {
        MfPrint("[asffile] addstream writeheadobject() error,error:[%u]\n", wRet);
        return wRet;
    }
    if (qwEnd < 0 || !m_tDataObject.SetWriteFile(m_pfWrite, (u64)qwEnd)) {
        return MF_ERR_SEEK;
    }
    return MF_OK;
}

// Prepares the records that depend on the streams and adds their sizes and number to the totals,
// which the caller must start at 0. Records skipped here must be skipped by SerialiseHeader too,
// or the written length will not match the planned one.
u16 CVxvASFFile::FillHeaderRecords(u64 *pqwTotal, u32 *pdwCount)
{
    u16 wCount = m_wStreamCount;
    std::vector<u8> abyBitrate((size_t)wCount * BITRATE_RECORD);
    std::vector<ASFUserFrameInfo> atInfo(wCount);
    u64 qwMaxBitrate = 0;
    for (TAsfStreamNode *p = m_ptFirstStream; p; p = p->pNext) {
        const TStreamProperty &t = p->tProperty;
        // One object serves all streams in turn; here it is filled for its size, and
        // SerialiseHeader fills it again to write it.
        u16 wRet = m_tStreamProperties.SetASFStreamPropertiesObject(&t);
        if (wRet != MF_OK) {
            return wRet;
        }
        *pqwTotal += m_tStreamProperties.m_qwObjectSize;
        (*pdwCount)++;
        if (p->byIndex < wCount) {
            AsfPutU16(&abyBitrate[(size_t)p->byIndex * BITRATE_RECORD], t.byStreamNumber);
            AsfPutU32(&abyBitrate[(size_t)p->byIndex * BITRATE_RECORD + 2], t.dwBitrate);
            s32 nPosition = DataPosition(p);
            // Streams numbered above 63 have no data position, so their frame count is stated as
            // 0.
            atInfo[p->byIndex] = {t.byStreamNumber, t.dwFrameRate,
                                  nPosition < 0 ? 0u : m_tDataObject.GetFrameCountAt((u32)nPosition)};
        }
        // Streams of 8000 and 64000 add up to 72000; after EndWriting has set m_wEndWritten the
        // file states eight times that, 576000.
        qwMaxBitrate += t.dwBitrate;
    }
    /* The streams' rates are bytes per second; the finished file states bits. */
    m_tFileProperty.dwMaximumBitrate = (u32)(m_wEndWritten ? qwMaxBitrate * 8 : qwMaxBitrate);
    if (m_wVideoIndexCount) {
        if (!m_tIndexParameters.SetIndexParameterObject(m_wVideoIndexCount, m_atIndexSpecifiers)) {
            return MF_ERR_NO_MEMORY;
        }
        *pqwTotal += m_tIndexParameters.m_qwIndexObjectSize;
        (*pdwCount)++;
    }
    // Without streams both vectors are empty, so the bitrate and user info records are left out
    // altogether.
    if (wCount) {
        if (!m_tBitrate.SetASFStreamBitratePropertiesObject(abyBitrate.data(), wCount) ||
            !m_tUserInfo.SetASFUserInfoObject(atInfo.data(), wCount)) {
            return MF_ERR_NO_MEMORY;
        }
        *pqwTotal += m_tBitrate.m_qwObjectSize + m_tUserInfo.m_qwObjectSize;
        *pdwCount += 2;
    }
    return MF_OK;
}

// Plans the header: fills every object, adds up the sizes and sets the padding so that the total
// keeps its first size. Nothing is written to the file here.
u16 CVxvASFFile::SetHeadObject()
{
    u64 qwTotal = 0;
    u32 dwCount = 0;
    u16 wRet = FillHeaderRecords(&qwTotal, &dwCount);
    if (wRet != MF_OK) {
        return wRet;
    }
    if (!m_tFileProperties.SetASFFilePropertiesObject(&m_tFileProperty, m_wEndWritten ? 0 : 1) ||
        !m_tHeaderExtension.SetASFHeaderExtensionObject() ||
        !m_tContentDescription.SetASFContentDescriptionObject(&m_tWriteContent)) {
        return MF_ERR_NO_MEMORY;
    }
    qwTotal += m_tFileProperties.m_qwObjectSize + m_tHeaderExtension.m_qwObjectSize +
               m_tContentDescription.m_qwObjectSize;
    dwCount += 3;
    u64 qwNeeded = qwTotal + ASF_TOP_HEADER_SIZE + ASF_PADDING_FIRST_SIZE;
    // The first call fixes the size, normally that of the first AddStream. What is added later has
    // to come out of the padding.
    if (m_qwHeaderSize == 0) {
        m_qwHeaderSize = qwNeeded;
    }
    // The unsigned difference is read as signed, so a smaller header gives a negative growth. With
    // a fixed size of 1000, a need of 1060 gives 60 and a need of 970 gives -30; the padding takes
    // up the difference either way.
    s64 nGrowth = (s64)(qwNeeded - m_qwHeaderSize);
    if (nGrowth > ASF_PADDING_MAX_GROWTH || !m_tPadding.SetASFPaddingObject((s32)nGrowth)) {
        MfPrint("[asffile]header grew by %lld bytes, more than the padding holds\n", (long long)nGrowth);
        return MF_ERR_WRITE;
    }
    // The padding counts as an object but the top header does not. One video stream gives 1
    // stream, 1 index parameter, 2 stream lists, 3 file-wide objects and 1 padding, 8 in all.
    dwCount++;
    m_tTopHeader.SetASFHeaderObject(dwCount, m_qwHeaderSize);
    m_dwHeaderObjectCount = dwCount;
    return MF_OK;
}

// Writes the planned objects one behind the other into m_pbyHeader and reports where the last one
// ended. SetHeadObject must have run first, and the buffer must hold m_qwHeaderSize bytes.
u16 CVxvASFFile::SerialiseHeader(u64 *pqwEnd)
{
    u8 *pby = m_pbyHeader;
    u64 qwSize = m_qwHeaderSize;
    u64 qwOffset = 0;
    // Lends the buffer to one object at the current offset and takes that object's cursor as the
    // start of the next. The buffer is then withdrawn, so the object keeps no pointer into memory
    // that may be replaced later.
    auto Put = [&](CVxvASFObjectUnit &o, auto fnWrite) {
        if (!o.SetObjectBuffer(pby, qwOffset, qwSize) || !fnWrite()) {
            return false;
        }
        qwOffset = o.GetCursorOffset();
        o.ClearObjectBuffer();
        return true;
    };
    bool bOk = Put(m_tTopHeader, [&] { return m_tTopHeader.WriteASFHeaderObject(); }) &&
               Put(m_tFileProperties, [&] { return m_tFileProperties.WriteASFFilePropertiesObject(); });
    for (TAsfStreamNode *p = m_ptFirstStream; bOk && p; p = p->pNext) {
        // The shared object still holds the last stream from FillHeaderRecords, so it is set again
        // for each stream before writing.
        bOk = m_tStreamProperties.SetASFStreamPropertiesObject(&p->tProperty) == MF_OK &&
              Put(m_tStreamProperties, [&] { return m_tStreamProperties.WriteASFStreamPropertiesObject(); });
    }
    if (bOk && m_wVideoIndexCount) {
        bOk = Put(m_tIndexParameters, [&] { return m_tIndexParameters.WriteIndexParameterObject(); });
    }
    if (bOk && m_wStreamCount) {
        bOk = Put(m_tBitrate, [&] { return m_tBitrate.WriteASFStreamBitratePropertiesObject(); }) &&
              Put(m_tUserInfo, [&] { return m_tUserInfo.WriteASFUserInfoObject(); });
    }
    bOk = bOk && Put(m_tHeaderExtension, [&] { return m_tHeaderExtension.WriteASFHeaderExtensionObject(); }) &&
          Put(m_tContentDescription, [&] { return m_tContentDescription.WriteASFContentDescriptionObject(); }) &&
          Put(m_tPadding, [&] { return m_tPadding.WriteASFPaddingObject(); });
    *pqwEnd = qwOffset;
    return bOk ? MF_OK : MF_ERR_WRITE;
}

// Plans, serialises and writes the header in place. It takes no hold itself; AddStream and
// EndWriting call it while they hold m_hSem. Its result is also kept for DumpErrorCodes.
u16 CVxvASFFile::WriteHeadObject()
{
    u16 wRet = SetHeadObject();
    if (wRet != MF_OK) {
        m_dwLastWriteError = wRet;
        return wRet;
    }
    // A buffer that has become too small is freed here, and the test below then allocates a new
    // one, which relies on AsfFree setting the pointer to null.
    if (m_pbyHeader && m_dwHeaderCapacity < m_qwHeaderSize) {
        AsfFree(&m_pbyHeader);
    }
    if (!m_pbyHeader) {
        u32 dwCapacity = m_qwHeaderSize > ASF_HEADER_BUFFER_MIN ? (u32)m_qwHeaderSize : ASF_HEADER_BUFFER_MIN;
        m_pbyHeader = AsfAllocMem(dwCapacity, "[asflib 24 ]WriteHeadObject UlxAllocMem mem: %d at tick:%d\n");
        if (!m_pbyHeader) {
            MfPrint("[asffile]alloc mem for m_pHeadobject fail\n");
            m_dwLastWriteError = MF_ERR_NO_MEMORY;
            return MF_ERR_NO_MEMORY;
        }
        m_dwHeaderCapacity = dwCapacity;
    }
    memset(m_pbyHeader, 0, m_dwHeaderCapacity);
    u64 qwEnd = 0;
    wRet = SerialiseHeader(&qwEnd);
    // The Data Object lies directly behind the header, so a header of any other length would leave
    // a gap or overwrite data. It is turned down before a byte reaches the file.
    if (wRet == MF_OK && qwEnd != m_qwHeaderSize) {
        MfPrint("next pos [%llu] != header object size[%llu]\n", (unsigned long long)qwEnd,
                (unsigned long long)m_qwHeaderSize);
        wRet = ASF_ERR_HEADER_SIZE;
    }
    if (wRet == MF_OK && (!SetWriteFile(m_pfWrite, m_tQmz.wHeaderLength) ||
                          !WriteDataToFile(m_pbyHeader, (u32)m_qwHeaderSize))) {
        wRet = MF_ERR_WRITE;
    }
    m_dwLastWriteError = wRet;
    return wRet;
}

// Places the Data Object behind the QMZ and ASF headers. The header must have been written by
// AddStream before, as m_qwHeaderSize gives the position.
u16 CVxvASFFile::BeginWriting()
{
    if (!m_pfWrite || !m_hSem) {
        return MF_ERR_BAD_ARG;
    }
    CSemHold tHold(m_hSem);
    if (!m_tDataObject.SetWriteFile(m_pfWrite, m_tQmz.wHeaderLength + m_qwHeaderSize)) {
        return MF_ERR_SEEK;
    }
    if (g_dwAsfPrintLevel) {
        MfPrint("[asffile]add stream number to dataobject in beginwriting\n");
    }
    // Positions are given out again in list order and must agree with DataPosition, which is used
    // to look up the frame counts.
    u32 dwPosition = 0;
    for (TAsfStreamNode *p = m_ptFirstStream; p; p = p->pNext) {
        if (p->tProperty.byStreamNumber >= 1 && p->tProperty.byStreamNumber <= 63) {
            m_tDataObject.SetVideoStreamNumber(dwPosition++, p->tProperty.byStreamNumber);
        }
    }
    return m_tDataObject.BeginWriting();
}

u16 CVxvASFFile::WriteSample(u8 byStream, const u8 *pbyData, u32 dwSize, u32 bKeyFrame, u32 dwTimeStamp,
                             u32 dwDuration, u64 *pqwPosition)
{
    if (!m_pfWrite || !m_hSem) {
        return MF_ERR_BAD_ARG;
    }
    if (m_dwDebugLevel == 4) {
        MfPrint("StreamNumber: [%8u],inTimeStamp: [%8u],Duration:[%8u]\n", byStream, dwTimeStamp, dwDuration & 0xFFFF);
    }
    CSemHold tHold(m_hSem);
    // Key frame flag and duration are cut to their low 16 bits, so a duration of 65576 arrives as
    // 40.
    u16 wRet = m_tDataObject.WriteSample(byStream, pbyData, dwSize, bKeyFrame & 0xFFFF, dwTimeStamp,
                                         dwDuration & 0xFFFF, pqwPosition);
    if (wRet != MF_OK) {
        MfPrint("[asflib] return value: [%d] CVxvASFFile::WriteSample!\n", wRet);
    }
    return wRet;
}

// Appends one index object per video stream to the end of the file. A failed stream does not stop
// the others; the last failure is returned and kept for DumpErrorCodes.
u16 CVxvASFFile::WriteSimpleIndexes()
{
    std::vector<u16> awStreams;
    for (const TAsfIndexStream *p = m_tDataObject.GetIndexStreams(); p; p = p->pNext) {
        if (p->wStreamNumber >= 1 && p->wStreamNumber <= 63) {
            awStreams.push_back(p->wStreamNumber);
        }
    }
    // The list follows the order of adding, while the index objects go out by rising stream
    // number: streams added as 3, 1 are written as 1, 3.
    std::sort(awStreams.begin(), awStreams.end());
    u16 wResult = MF_OK;
    // One object is filled and written for each stream in turn.
    CVxvASFSimpleIndexObject &o = m_atSimpleIndex[0];
    for (u16 wStream : awStreams) {
        const TAsfIndexStream *p = m_tDataObject.GetIndexStream(wStream);
        if (!p) {
            MfPrint("[asffile]setsimpleidnexobject GetStmMaxPackCont fail stream.%d\n", wStream);
            continue;
        }
        if (!o.SetASFSimpleIndexObject(&m_tFileProperties.FileID, p->dwUsed, p->dwEntryCount, p->wMaxPacketCount,
                                       p->pbyBuffer)) {
            /* A stream without a second of video has nothing to index. */
            MfPrint("[asffile]setsimpleidnexobject first stream fail stream.%d\n", wStream);
            continue;
        }
        // Added to the size that EndWriting has set, so the header written afterwards includes the
        // indexes.
        m_tFileProperty.qwFileSize += o.m_qwObjectSize;
        // The end is looked up anew for each stream, as the previous index has just been appended
        // there.
        s64 qwEnd = FileSeek(m_pfWrite, 0, SEEK_END);
        if (qwEnd < 0) {
            MfPrint("[FSeek] _fseeki64(%llu) failed!\n", 0ull);
            wResult = MF_ERR_SEEK;
            continue;
        }
        if (!o.SetWriteFile(m_pfWrite, (u64)qwEnd) || !o.WriteASFSimpleIndexObject()) {
            MfPrint("[asffile]write simple index object fir stream fail\n");
            wResult = MF_ERR_WRITE;
        }
    }
    m_dwIndexWriteError = wResult;
    return wResult;
}

// Finishes the data, then the indexes and last the header, because the header states values known
// only after the other two. Samples must not be written after this.
u16 CVxvASFFile::EndWriting()
{
    if (!m_pfWrite || !m_hSem) {
        return MF_ERR_BAD_ARG;
    }
    CSemHold tHold(m_hSem);
    // The Data Object carries the same file ID as the header, so it is set before the data is
    // finished.
    m_tDataObject.SetFileID(m_tFileProperties.FileID);
    u16 wRet = m_tDataObject.EndWriting(m_tQmz.wHeaderLength + m_qwHeaderSize);
    if (wRet != MF_OK) {
        return wRet;
    }
    TASFFileProperty &t = m_tFileProperty;
    t.qwPreroll = m_tDataObject.GetFirstTimeStamp();
    t.qwDataPacketsCount = m_tDataObject.GetPacketCount();
    t.dwDataPacketSize = ASF_WRITE_PACKET_SIZE;
    // Counts the ASF part alone, without the QMZ header; WriteSimpleIndexes adds its objects to
    // this.
    t.qwFileSize = m_qwHeaderSize + ASF_DATA_HEAD_SIZE + t.qwDataPacketsCount * ASF_WRITE_PACKET_SIZE;
    // Turns milliseconds into units of 100 ns, so 5000 ms becomes 50000000 and the send duration
    // 49600000. An end time of 30 ms gives 300000, below the lead, and a send duration of 0. The
    // cast keeps the product in 64 bits; in 32 bits it would wrap beyond 429496 ms.
    t.qwPlayDuration = (u64)m_tDataObject.GetEndTime() * 10000;
    /* A recording shorter than the lead would wrap to a duration of ages. */
    t.qwSendDuration = t.qwPlayDuration > SEND_DURATION_LEAD ? t.qwPlayDuration - SEND_DURATION_LEAD : 0;
    t.dwBroadcastFlag = 0;
    // Must be set before the last WriteHeadObject, which then states the bitrate in bits and fills
    // the file properties as finished.
    m_wEndWritten = 1;
    if (m_dwDebugLevel == 6) {
        PrintFileProperty(true);
    } else if (m_dwDebugLevel == 5) {
        MfPrint("--------------------------------------------------\n");
        MfPrint("is or not generate simple index object [%u]\n", m_wGenerateSimpleIndex);
        MfPrint("--------------------------------------------------\n");
    }
    // An index error is held back so that the header is still completed; a header error takes
    // precedence over it.
    u16 wIndex = WriteSimpleIndexes();
    wRet = WriteHeadObject();
    if (wRet != MF_OK) {
        MfPrint("asffile endwriting writeheadobject() error,error:[%u]\n", wRet);
        return wRet;
    }
    return wIndex;
}

// Prints the last result of the header, the data and the indexes side by side, to show which part
// of writing failed. The object's address is cut to 32 bits.
void CVxvASFFile::DumpErrorCodes()
{
    MfPrint("[asffile]this :[0x%x] file:", (u32)(uintptr_t)this);
    MfPrint("[%3u]", m_dwLastWriteError);
    MfPrint(", data:");
    MfPrint("[%3u]", m_tDataObject.m_dwLastError);
    MfPrint(", index:");
    MfPrint("[%3u]", m_dwIndexWriteError);
    MfPrint("\n");
}
