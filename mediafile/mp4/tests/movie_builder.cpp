/*
 * Builds a complete small MP4 file in memory from a description of its tracks. BuildMovie first
 * lays the sample bytes into the media data in the order DataOrder gives and notes where each one
 * landed. It then builds the movie box, with Track writing one trak per track, from those places
 * plus the file position where the media data starts. That position depends on whether the movie
 * box stands before or after the media data, so the movie box is made by a lambda that takes the
 * position as its argument.
 */
#include "movie_builder.h"

#include <algorithm>

namespace {

TBytes Zeros(size_t n)
{
    return TBytes(n, 0);
}

// The product is taken in 64 bits, so one long run of large deltas does not wrap at 32.
u64 SttsTotal(const TSynTrack &t)
{
    u64 qw = 0;
    for (const auto &r : t.aStts) {
        qw += (u64)r.first * r.second;
    }
    return qw;
}

TBytes SampleEntry(const TSynTrack &t)
{
    TBytes abyFields;
    // The fixed fields take 28 bytes for these audio types and 78 for everything else. The
    // reader's side has to skip the same number before it looks for child boxes.
    if (t.strEntry == "alaw" || t.strEntry == "ulaw" || t.strEntry == "mp4a" || t.strEntry == "samr") {
        abyFields = Zeros(28);
        abyFields[7] = 1;   // data reference index
        abyFields[17] = 1;  // channels
        abyFields[19] = 16; // bits
        // The rate is 16.16 fixed point, so its whole part sits in bytes 24 and 25: 0x1F40 is
        // 8000.
        abyFields[24] = 0x1F;
        abyFields[25] = 0x40; // 8000
    } else {
        abyFields = Zeros(78);
        abyFields[7] = 1;
        // Width and height are big-endian 16-bit fields at 24 and 26; both values fit in the low
        // byte.
        abyFields[25] = 176;
        abyFields[27] = 144;
        abyFields[75] = 24;
        abyFields[76] = 0xFF;
        abyFields[77] = 0xFF;
    }
    return Box(t.strEntry.c_str(), Cat({abyFields, t.abyEntryChildren}));
}

TBytes Track(const TSynTrack &tIn, const TSynMovie &tMovie, const std::vector<u64> &aqwOffsets)
{
    // Works on a copy so that the default stts run can be filled in without touching the caller's
    // track.
    TSynTrack t = tIn;
    if (t.aStts.empty()) {
        t.aStts = {{(u32)t.aSamples.size(), 40}};
    }
    // An unset duration is converted from media to movie units. With 25 samples of 40 at a track
    // scale of 8000 and a movie scale of 1000, it is 1000 * 1000 / 8000 = 125. A zero time scale
    // gives 0 in place of a division by zero.
    u64 qwDuration = t.llDuration >= 0 ? (u64)t.llDuration
                                       : (t.dwTimeScale ? SttsTotal(t) * tMovie.dwTimeScale / t.dwTimeScale : 0);
    TBytes abyTkhd;
    if (t.byTkhdVersion == 1) {
        abyTkhd = FullBox("tkhd", 1, Cat({U64(0), U64(0), U32(t.dwTrackId), U32(0), U64(qwDuration), Zeros(60)}),
                          t.dwTkhdFlags);
    } else {
        // Any version other than 1 gets the 32-bit layout under the version byte asked for, so a
        // test can write a version the layout does not belong to.
        abyTkhd = FullBox("tkhd", t.byTkhdVersion,
                          Cat({U32(0), U32(0), U32(t.dwTrackId), U32(0), U32((u32)qwDuration), Zeros(60)}),
                          t.dwTkhdFlags);
    }
    TBytes abyEdts = t.abyElst.empty() ? TBytes() : Box("edts", t.abyElst);
    std::vector<u32> adwSizes;
    for (const TBytes &a : t.aSamples) {
        adwSizes.push_back((u32)a.size());
    }
    std::vector<u32> adwOffsets;
    for (u64 qw : aqwOffsets) {
        adwOffsets.push_back((u32)qw);
    }
    // Each sample is a chunk of its own (the single stsc entry says one sample per chunk from
    // chunk 1 on), so stco holds exactly one offset per sample. With bStss set and no entries the
    // stss box is still written, which differs from having none: it then lists no sync sample.
    TBytes abyStbl = Cat({FullBox("stsd", 0, Cat({U32(1), SampleEntry(t)})), Stts(t.aStts),
                          t.aCtts.empty() ? TBytes() : Ctts(t.aCtts), t.bStss ? Stss(t.adwStss) : TBytes(),
                          Stsz(0, adwSizes), Stsc({{1, 1, 1}}), Stco(adwOffsets)});
    // This duration is in media units and follows the stts even when llDuration overrides the one
    // in tkhd.
    TBytes abyMdhd = FullBox("mdhd", 0, Cat({U32(0), U32(0), U32(t.dwTimeScale), U32((u32)SttsTotal(t)), U32(0)}));
    TBytes abyMdia = Box("mdia", Cat({abyMdhd, Box("minf", Box("stbl", abyStbl))}));
    return Box("trak", Cat({abyTkhd, abyEdts, abyMdia}));
}

} // namespace

std::vector<TBytes> SynSamples(int nCount, u32 dwSize, u8 bySeed)
{
    std::vector<TBytes> a;
    for (int i = 0; i < nCount; i++) {
        TBytes aby(dwSize);
        for (u32 k = 0; k < dwSize; k++) {
            // Values wrap at 256. With seed 0, sample 0 starts 0, 1, 2 and sample 1 starts 7, 8,
            // 9.
            aby[k] = (u8)(bySeed + i * 7 + k);
        }
        a.push_back(aby);
    }
    return a;
}

namespace {

/* The start of every sample in seconds. */
std::vector<double> SampleStarts(const TSynTrack &t)
{
    // Must use the same default run as Track, or the interleaving would not match the times
    // written.
    std::vector<std::pair<u32, u32>> aRuns = t.aStts;
    if (aRuns.empty()) {
        aRuns = {{(u32)t.aSamples.size(), 40}};
    }
    std::vector<double> a;
    u64 qwTicks = 0;
    for (const auto &r : aRuns) {
        // Seconds make tracks of different time scales comparable. Runs that cover more samples
        // than exist are cut off.
        for (u32 i = 0; i < r.first && a.size() < t.aSamples.size(); i++, qwTicks += r.second) {
            a.push_back(t.dwTimeScale ? (double)qwTicks / t.dwTimeScale : 0.0);
        }
    }
    // Samples the runs do not reach share the last start. At scale 1000, runs (2, 40) and (1, 20)
    // with four samples give 0, 0.04, 0.08 and 0.08.
    while (a.size() < t.aSamples.size()) {
        a.push_back(a.empty() ? 0.0 : a.back());
    }
    return a;
}

/* (track, sample) in the order their bytes go into the media data. */
std::vector<std::pair<size_t, size_t>> DataOrder(const TSynMovie &t)
{
    std::vector<std::pair<size_t, size_t>> a;
    for (size_t n = 0; n < t.aTracks.size(); n++) {
        for (size_t i = 0; i < t.aTracks[n].aSamples.size(); i++) {
            a.push_back({n, i});
        }
    }
    if (t.bInterleave) {
        std::vector<std::vector<double>> aStarts;
        for (const TSynTrack &tTrack : t.aTracks) {
            aStarts.push_back(SampleStarts(tTrack));
        }
        // The sort has to be stable: the list begins in track order, and that order must survive
        // between samples of equal time, also within one track.
        std::stable_sort(a.begin(), a.end(), [&](const std::pair<size_t, size_t> &x, const std::pair<size_t, size_t> &y) {
            return aStarts[x.first][x.second] < aStarts[y.first][y.second];
        });
    }
    return a;
}

} // namespace

TBytes BuildMovie(const TSynMovie &t)
{
    TBytes abyHead = t.bPrefix ? Text("VeXa_H264") : TBytes();
    abyHead = Cat({abyHead, Box("ftyp", Cat({Text("isom"), U32(512), Text("isomiso2")}))});
    const std::vector<std::pair<size_t, size_t>> aOrder = DataOrder(t);
    TBytes abyData;
    std::vector<std::vector<u64>> aPlaces(t.aTracks.size());
    for (size_t n = 0; n < t.aTracks.size(); n++) {
        aPlaces[n].resize(t.aTracks[n].aSamples.size());
    }
    for (const auto &o : aOrder) {
        const TBytes &a = t.aTracks[o.first].aSamples[o.second];
        // Places count from the first byte of the mdat payload; the file position is added later
        // in Moov.
        aPlaces[o.first][o.second] = abyData.size();
        abyData.insert(abyData.end(), a.begin(), a.end());
    }
    const TBytes abyMdat = Box("mdat", abyData);
    if (!t.bMoov) {
        return Cat({abyHead, abyMdat});
    }
    /* The movie box for media data that starts at qwBase. */
    auto Moov = [&](u64 qwBase) {
        u64 qwLongest = 0;
        TBytes abyTraks;
        for (size_t n = 0; n < t.aTracks.size(); n++) {
            const TSynTrack &tTrack = t.aTracks[n];
            // tTrack is the caller's track without Track's default run, so the 40 per sample is
            // applied here again. The two have to stay in step.
            u64 qwTotal = 0;
            for (const auto &r : tTrack.aStts) {
                qwTotal += (u64)r.first * r.second;
            }
            if (tTrack.aStts.empty()) {
                qwTotal = 40ull * tTrack.aSamples.size();
            }
            u64 qw = tTrack.dwTimeScale ? qwTotal * t.dwTimeScale / tTrack.dwTimeScale : 0;
            qwLongest = qw > qwLongest ? qw : qwLongest;
            std::vector<u64> aqw = tTrack.aqwOffsets;
            // Offsets given by the test replace the real ones as a whole, so their number also
            // sets the stco count.
            if (aqw.empty()) {
                for (u64 qwPlace : aPlaces[n]) {
                    aqw.push_back(qwBase + qwPlace);
                }
            }
            abyTraks = Cat({abyTraks, Track(tTrack, t, aqw)});
        }
        u64 qwDuration = t.llDuration >= 0 ? (u64)t.llDuration : qwLongest;
        TBytes abyMvhd;
        if (t.byMvhdVersion == 1) {
            abyMvhd =
                FullBox("mvhd", 1, Cat({U64(t.qwCreation), U64(0), U32(t.dwTimeScale), U64(qwDuration), Zeros(80)}));
        } else {
            abyMvhd = FullBox("mvhd", t.byMvhdVersion,
                              Cat({U32((u32)t.qwCreation), U32(0), U32(t.dwTimeScale), U32((u32)qwDuration), Zeros(80)}));
        }
        TBytes abyUdta;
        if (t.szNotice) {
            abyUdta = Box("udta", FullBox("cprt", 0, Cat({U16(0x55C4), Text(t.szNotice)})));
        }
        return Box("moov", Cat({t.bMvhd ? abyMvhd : TBytes(), abyTraks, abyUdta}));
    };
    if (!t.bMoovFirst) {
        // The 8 is the mdat header between the head and the first sample byte. abyHead includes
        // the optional prefix, since chunk offsets count from the start of the file.
        return Cat({abyHead, abyMdat, Moov(abyHead.size() + 8)});
    }
    /* The offsets' values do not change the box's size. */
    const size_t nMoov = Moov(0).size();
    // The media data now lies behind the movie box, so the box is built twice: once to learn its
    // size, then with the real offsets.
    return Cat({abyHead, Moov(abyHead.size() + nMoov + 8), abyMdat});
}
