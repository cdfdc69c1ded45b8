// The tracks of a side copy of the movie box, read with the reader's own box
// tree and tables: what the copy indexed stays exactly as it was.
#include <string.h>

#include "mediafile/mfcodes.h"
#include "mp4/mp4bytes.h"
#include "mp4/mp4repair.h"
#include "mp4/readeratom.h"
#include "mp4/sampletable.h"

namespace {

/* The payload of a box, copied; empty when it cannot be read. */
std::vector<u8> Payload(CReaderAtom *pAtom)
{
    CAtomPayload t(pAtom);
    if (!t.Data()) {
        return std::vector<u8>();
    }
    return std::vector<u8>(t.Data(), t.Data() + t.Size());
}

/* The whole box (header included), copied. */
std::vector<u8> WholeBox(CReaderAtom *pAtom)
{
    u8 *pby = pAtom ? pAtom->Load() : nullptr;
    if (!pby) {
        return std::vector<u8>();
    }
    std::vector<u8> aby(pby, pby + pAtom->GetSize());
    pAtom->Unload();
    return aby;
}

/* The track's first sample after the movie's start, from the two-entry edit
 * list the writer makes (movie units of 1/90000 s). */
s32 StartMs(CReaderAtom *pTrak)
{
    CReaderAtom *pEdts = pTrak->FindChild(Mp4Type("edts"));
    std::vector<u8> aby = Payload(pEdts ? pEdts->FindChild(Mp4Type("elst")) : nullptr);
    if (aby.size() < 8 || Mp4ReadU32(&aby[4]) != 2) {
        return 0;
    }
    u64 qwEmpty = 0;
    if (aby[0] == 0 && aby.size() >= 8 + 24 && Mp4ReadU32(&aby[12]) == 0xFFFFFFFFu) {
        qwEmpty = Mp4ReadU32(&aby[8]);
    } else if (aby[0] == 1 && aby.size() >= 8 + 40 && Mp4ReadU64(&aby[16]) == ~0ull) {
        qwEmpty = Mp4ReadU64(&aby[8]);
    }
    return (s32)(qwEmpty / 90);
}

/* ms of a decode time in media units: the least ms whose units are these,
 * which is the writer's own input for every time scale of 1000 or more. */
s32 UnitsToMs(u64 qwUnits, u32 dwScale)
{
    return (s32)((qwUnits * 1000 + dwScale - 1) / dwScale);
}

bool ReadTrack(CReaderAtom *pTrak, u64 qwDataEnd, TRepairTrack *pt)
{
    std::vector<u8> abyTkhd = Payload(pTrak->FindChild(Mp4Type("tkhd")));
    CReaderAtom *pMdia = pTrak->FindChild(Mp4Type("mdia"));
    CReaderAtom *pMinf = pMdia ? pMdia->FindChild(Mp4Type("minf")) : nullptr;
    CReaderAtom *pStbl = pMinf ? pMinf->FindChild(Mp4Type("stbl")) : nullptr;
    std::vector<u8> abyMdhd = Payload(pMdia ? pMdia->FindChild(Mp4Type("mdhd")) : nullptr);
    std::vector<u8> abyHdlr = Payload(pMdia ? pMdia->FindChild(Mp4Type("hdlr")) : nullptr);
    CReaderAtom *pStsd = pStbl ? pStbl->FindChild(Mp4Type("stsd")) : nullptr;
    if (abyTkhd.size() < 84 || abyMdhd.size() < 24 || abyHdlr.size() < 12 || !pStsd) {
        return false;
    }
    bool bV1 = abyTkhd[0] == 1;
    if (bV1 && abyTkhd.size() < 96) {
        return false;
    }
    pt->byStreamNumber = (u8)Mp4ReadU32(&abyTkhd[bV1 ? 20 : 12]);
    pt->dwWidth = Mp4ReadU32(&abyTkhd[bV1 ? 88 : 76]) >> 16;
    pt->dwHeight = Mp4ReadU32(&abyTkhd[bV1 ? 92 : 80]) >> 16;
    pt->dwTimeScale = Mp4ReadU32(&abyMdhd[abyMdhd[0] == 1 ? 20 : 12]);
    pt->dwHandlerType = Mp4ReadU32(&abyHdlr[8]);
    if (pt->dwTimeScale == 0) {
        return false;
    }
    if (pStsd->GetParsedChildCount() == 0) {
        pStsd->ParseChildren(8);
    }
    CReaderAtom *pEntry = pStsd->GetParsedChildCount() > 0 ? pStsd->GetChild(0) : nullptr;
    pt->abyEntry = WholeBox(pEntry);
    if (pt->abyEntry.size() < 8 + 28) {
        return false;
    }
    pt->dwEntryType = pEntry->GetType();
    if (pt->dwHandlerType == Mp4Type("soun")) {
        pt->wChannels = (u16)((pt->abyEntry[8 + 16] << 8) | pt->abyEntry[8 + 17]);
        pt->wBits = (u16)((pt->abyEntry[8 + 18] << 8) | pt->abyEntry[8 + 19]);
    }

    /* A track without samples has no tables to read yet. */
    CSampleTable tSamples;
    if (!pStbl->FindChild(Mp4Type("stsz")) || !tSamples.Read(pStbl)) {
        return true;
    }
    CSyncSampleTable tSync;
    CReaderAtom *pStss = pStbl->FindChild(Mp4Type("stss"));
    bool bVideo = pt->dwHandlerType == Mp4Type("vide");
    tSync.SetVideo(bVideo ? 1 : 0);
    if (!tSync.Read(pStss)) {
        return false;
    }
    /* Each sample's decode time is the sum of the deltas before it; the
     * copy's last sample has none of its own yet. The samples end at the
     * first that the recording cannot hold (lost with the crash, or a table
     * that says more than there is). */
    std::vector<u8> abyStts = Payload(pStbl->FindChild(Mp4Type("stts")));
    u32 dwRuns = 0;
    if (abyStts.size() >= 8) {
        u64 qwFit = (abyStts.size() - 8) / 8;
        dwRuns = Mp4ReadU32(&abyStts[4]);
        dwRuns = dwRuns <= qwFit ? dwRuns : (u32)qwFit;
    }
    u32 dwRun = 0;
    u32 dwInRun = 0;
    u32 dwLastDelta = 0;
    u64 qwClock = 0;
    s32 nStart = StartMs(pTrak);
    s32 nCount = tSamples.GetSampleCount();
    for (s32 i = 0; i < nCount; i++) {
        TRepairSample t;
        t.qwOffset = tSamples.GetSampleOffset((u32)i);
        t.dwSize = tSamples.GetSampleSize((u32)i);
        if (t.qwOffset == 0 || t.dwSize == 0 || t.qwOffset + t.dwSize > qwDataEnd) {
            break;
        }
        t.nTime = nStart + UnitsToMs(qwClock, pt->dwTimeScale);
        t.bKey = tSync.KeyFrameAtOrBefore((u32)i) == i;
        pt->aSamples.push_back(t);
        pt->dwMaxSize = t.dwSize > pt->dwMaxSize ? t.dwSize : pt->dwMaxSize;
        while (dwRun < dwRuns && dwInRun >= Mp4ReadU32(&abyStts[8 + 8 * (size_t)dwRun])) {
            dwRun++;
            dwInRun = 0;
        }
        if (dwRun < dwRuns) {
            dwLastDelta = Mp4ReadU32(&abyStts[12 + 8 * (size_t)dwRun]);
            qwClock += dwLastDelta;
            dwInRun++;
        }
    }
    pt->nFrameMs = dwLastDelta ? UnitsToMs(dwLastDelta, pt->dwTimeScale) : 0;
    if (tSamples.GetConstantSize()) {
        pt->dwFixedSize = tSamples.GetConstantSize();
    }
    return true;
}

} // namespace

bool ReadRepairCopy(const char *szCopy, u64 qwDataEnd, TRepairMovie *ptMovie)
{
    CReaderFile tFile;
    if (tFile.Open(szCopy) != MF_OK) {
        return false;
    }
    CRefPtr<CReaderAtom> pRoot(new (std::nothrow) CReaderAtom(&tFile, 0, tFile.GetSize(), 0, 0));
    CReaderAtom *pMoov = pRoot ? pRoot->FindChild(Mp4Type("moov")) : nullptr;
    std::vector<u8> abyMvhd = Payload(pMoov ? pMoov->FindChild(Mp4Type("mvhd")) : nullptr);
    if (abyMvhd.size() < 20) {
        return false;
    }
    ptMovie->qwCreationTime = abyMvhd[0] == 1 ? Mp4ReadU64(&abyMvhd[4]) : Mp4ReadU32(&abyMvhd[4]);
    for (s32 i = 0; i < pMoov->GetChildCount(); i++) {
        CReaderAtom *pTrak = pMoov->GetChild(i);
        if (pTrak->GetType() != Mp4Type("trak")) {
            continue;
        }
        TRepairTrack t;
        if (!ReadTrack(pTrak, qwDataEnd, &t)) {
            return false;
        }
        ptMovie->aTracks.push_back(t);
    }
    return !ptMovie->aTracks.empty();
}
