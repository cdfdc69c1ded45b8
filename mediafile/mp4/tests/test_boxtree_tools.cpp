// Independent check: the box tree our reader scans from MP4 files that
// ffmpeg makes equals what AtomicParsley and mediainfo list (offsets and sizes).
#include <gtest/gtest.h>
#include <stdio.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "box_fixture.h"
#include "disc_fixture.h"
#include "mediafile/mfcodes.h"
#include "mp4/readeratom.h"

namespace {

using TEntry = std::tuple<std::string, u64, u64>; // type, offset, size

std::string TypeText(u32 dw)
{
    // The type is a big-endian number, so its highest byte is the first character. The fifth byte
    // ends the string, and a zero byte inside a type would cut the text short.
    char ach[5] = {(char)(dw >> 24), (char)(dw >> 16), (char)(dw >> 8), (char)dw, 0};
    return ach;
}

// Where the children of a box start inside its payload; -1: not a container.
s64 ChildStart(const std::string &strType)
{
    // 8 skips version, flags and an entry count. 78 and 28 are the fixed fields of video and audio
    // sample entries. A type missing here is treated as a leaf, so a new container or codec must
    // be added before its children are compared.
    static const std::map<std::string, s64> s_tStart = {
        {"moov", 0}, {"trak", 0}, {"edts", 0}, {"mdia", 0}, {"minf", 0}, {"dinf", 0}, {"stbl", 0},
        {"mvex", 0}, {"moof", 0}, {"traf", 0}, {"mfra", 0}, {"udta", 0}, {"dref", 8}, {"stsd", 8},
        {"avc1", 78}, {"hev1", 78}, {"hvc1", 78}, {"mp4v", 78}, {"mp4a", 28}, {"Opus", 28}, {"ac-3", 28}};
    auto it = s_tStart.find(strType);
    return it == s_tStart.end() ? -1 : it->second;
}

// Our scan: every box with its parent's offset (the root's is -1).
void Walk(CReaderAtom *p, s64 llParent, std::map<s64, std::vector<TEntry>> *ptChildren)
{
    // The map is keyed by the parent's absolute file offset, and children are appended in file
    // order. A box without children leaves no key at all.
    for (s32 i = 0; i < p->GetChildCount(); i++) {
        CReaderAtom *pc = p->GetChild(i);
        std::string strType = TypeText(pc->GetType());
        (*ptChildren)[llParent].push_back({strType, pc->GetFilePosition(), pc->GetSize()});
        s64 llStart = ChildStart(strType);
        // With start 0 the children are taken as the reader already has them. With a later start
        // they must first be scanned by ParseChildren from that offset, or the walk would not see
        // the boxes behind the fixed fields.
        if (llStart == 0) {
            Walk(pc, (s64)pc->GetFilePosition(), ptChildren);
        } else if (llStart > 0) {
            pc->ParseChildren(llStart);
            Walk(pc, (s64)pc->GetFilePosition(), ptChildren);
        }
    }
}

// "Atom moov @ 28 of size: 1586, ends @ 1614", indented by depth.
std::map<s64, std::vector<TEntry>> AtomicParsleyTree(const std::string &strFile)
{
    std::map<s64, std::vector<TEntry>> tTree;
    std::string strCmd = "AtomicParsley '" + strFile + "' -T 2>/dev/null";
    FILE *pf = popen(strCmd.c_str(), "r");
    char achLine[512];
    // Holds the chain of open ancestors, with indents growing towards the top.
    std::vector<std::pair<size_t, s64>> atStack; // (indent, offset)
    while (pf && fgets(achLine, sizeof(achLine), pf)) {
        const char *p = strstr(achLine, "Atom ");
        unsigned long long ullOff, ullSize;
        char achType[5] = {0};
        // %4c keeps blanks, so a type such as "url " stays four characters long. It adds no
        // terminator, which is why the buffer has a zeroed fifth byte. Lines that do not give all
        // three values are passed over.
        if (!p || sscanf(p + 5, "%4c @ %llu of size: %llu", achType, &ullOff, &ullSize) != 3) {
            continue;
        }
        size_t nIndent = (size_t)(p - achLine);
        // Entries at the same or a deeper indent are siblings or their descendants, so they are
        // dropped. What is left on top is the parent. After a 'trak' and its children, the next
        // 'trak' pops back to 'moov'.
        while (!atStack.empty() && atStack.back().first >= nIndent) {
            atStack.pop_back();
        }
        s64 llParent = atStack.empty() ? -1 : atStack.back().second;
        tTree[llParent].push_back({achType, ullOff, ullSize});
        atStack.push_back({nIndent, (s64)ullOff});
    }
    if (pf) {
        pclose(pf);
    }
    return tTree;
}

// "<hex>  Header (8 bytes)" followed by its "Size:" and "Name:" lines.
std::set<TEntry> MediainfoBoxes(const std::string &strFile)
{
    std::set<TEntry> at;
    std::string strCmd = "mediainfo --Details=1 '" + strFile + "' 2>/dev/null";
    FILE *pf = popen(strCmd.c_str(), "r");
    char achLine[512];
    unsigned long long ullOff = 0, ullSize = 0;
    // 0 waits for a header line, 1 for its size and 2 for its name. A box is recorded once all
    // three have come in that order, and a new header line restarts the sequence from any state.
    int nState = 0;
    while (pf && fgets(achLine, sizeof(achLine), pf)) {
        unsigned long long ullHex;
        char achRest[256];
        // The width 255 leaves room for the terminator in achRest. Lines that do not begin with a
        // hexadecimal offset followed by text are ignored.
        if (sscanf(achLine, "%llx %255[^\n]", &ullHex, achRest) != 2) {
            continue;
        }
        std::string strRest = achRest;
        if (strRest.rfind("Header (", 0) == 0) {
            ullOff = ullHex;
            nState = 1;
        } else if (nState == 1 && strRest.rfind("Size:", 0) == 0) {
            sscanf(achRest, "Size: %llu", &ullSize);
            nState = 2;
        } else if (nState == 2 && strRest.rfind("Name:", 0) == 0) {
            char achName[8] = {0};
            if (sscanf(achRest, "Name: %4c", achName) == 1) {
                at.insert({achName, ullOff, ullSize});
            }
            nState = 0;
        }
    }
    if (pf) {
        pclose(pf);
    }
    return at;
}

// The parameter is the set of ffmpeg output options, which decides the codecs and the file layout.
class BoxTreeToolsTest : public ::testing::TestWithParam<const char *> {};

TEST_P(BoxTreeToolsTest, SameTreeAsTheTools)
{
    if (!HaveTool("ffmpeg") || !HaveTool("AtomicParsley") || !HaveTool("mediainfo")) {
        GTEST_SKIP() << "ffmpeg, AtomicParsley or mediainfo missing (scripts/install-deps)";
    }
    CTempDir tDir;
    std::string strFile = tDir / "in.mp4";
    std::string strCmd = std::string("ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i "
                                     "sine=f=440:sample_rate=48000 -t 2 ") +
                         GetParam() + " '" + strFile + "'";
    ASSERT_EQ(0, RunShell(strCmd)) << strCmd;

    CReaderFile tFile;
    ASSERT_EQ(MF_OK, tFile.Open(strFile.c_str()));
    // The root is no real box: it spans the file from offset 0 to its end, and the last argument 0
    // says that no prefix precedes the boxes.
    CReaderAtom tRoot(&tFile, 0, tFile.GetSize(), 0, 0);
    std::map<s64, std::vector<TEntry>> tOurs;
    Walk(&tRoot, -1, &tOurs);

    // Every box whose children we scanned has the children AtomicParsley lists.
    std::map<s64, std::vector<TEntry>> tAp = AtomicParsleyTree(strFile);
    // Without this check a tool that failed to run, or whose output no longer parses, would leave
    // nothing to compare.
    ASSERT_FALSE(tAp.empty());
    size_t nCompared = 0;
    for (const auto &t : tOurs) {
        auto it = tAp.find(t.first);
        if (it == tAp.end()) {
            continue; // a sample entry AtomicParsley does not open
        }
        // The vectors must agree in type, offset, size and order, so a missing, extra or swapped
        // child fails.
        EXPECT_EQ(it->second, t.second) << "children of the box at " << t.first;
        nCompared += t.second.size();
    }
    // Parents that AtomicParsley does not list are skipped above, so this floor makes sure enough
    // boxes were really compared.
    EXPECT_GE(nCompared, 20u);

    // mediainfo names the same boxes at the same places.
    std::set<TEntry> tMi = MediainfoBoxes(strFile);
    size_t nFound = 0;
    for (const auto &t : tOurs) {
        for (const TEntry &e : t.second) {
            const std::string &strType = std::get<0>(e);
            if (strType == "mdat" || strType == "free" || strType == "url " || strType == "esds") {
                continue; // shown by mediainfo in other forms
            }
            // This goes one way: each of our boxes must be in mediainfo's set, but further boxes
            // listed by mediainfo do not matter.
            EXPECT_TRUE(tMi.count(e)) << strType << " @ " << std::get<1>(e) << " size " << std::get<2>(e);
            nFound++;
        }
    }
    EXPECT_GE(nFound, 15u);
}

// Between them the files cover 'moov' behind and in front of the media data, H.264, MPEG-4 and
// HEVC video, AAC and Opus entries, and a fragmented file with 'moof' boxes.
INSTANTIATE_TEST_SUITE_P(Files, BoxTreeToolsTest,
                         ::testing::Values("-c:v libx264 -c:a aac",
                                           "-c:v mpeg4 -c:a aac -movflags +faststart",
                                           "-c:v libx265 -tag:v hvc1 -c:a libopus",
                                           "-c:v libx264 -c:a aac -movflags frag_keyframe+empty_moov"));

// The same file behind the 9-byte prefix: every top-level box moves by 9.
TEST(BoxTreePrefixTest, PrefixShiftsEveryBoxByNine)
{
    if (!HaveTool("ffmpeg")) {
        GTEST_SKIP() << "ffmpeg missing";
    }
    CTempDir tDir;
    std::string strFile = tDir / "in.mp4";
    ASSERT_EQ(0, RunShell("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=5 -t 1 -c:v libx264 '" + strFile +
                          "'"));
    TBytes aby = ReadBytes(strFile);
    WriteBytes(tDir / "pre.mp4", Cat({Text("VeXa_H264"), aby}));
    std::map<s64, std::vector<TEntry>> tPlain, tPre;
    {
        CReaderFile tFile;
        ASSERT_EQ(MF_OK, tFile.Open(strFile.c_str()));
        CReaderAtom tRoot(&tFile, 0, tFile.GetSize(), 0, 0);
        Walk(&tRoot, -1, &tPlain);
    }
    CReaderFile tFile;
    ASSERT_EQ(MF_OK, tFile.Open((tDir / "pre.mp4").c_str()));
    // The root is told the prefix length, so its scan begins at the first real box instead of
    // reading the prefix text as a size and type.
    CReaderAtom tRoot(&tFile, 0, tFile.GetSize(), 0, MP4_PREFIX_LEN);
    Walk(&tRoot, -1, &tPre);
    ASSERT_EQ(tPlain.size(), tPre.size());
    for (const auto &t : tPlain) {
        // Parent keys are file offsets and move by 9 too, except the root's -1. A key missing from
        // tPre yields an empty vector, which the size check below reports before anything is
        // indexed.
        const std::vector<TEntry> &at = tPre[t.first < 0 ? -1 : t.first + 9];
        ASSERT_EQ(t.second.size(), at.size());
        for (size_t i = 0; i < at.size(); i++) {
            // Offsets count from the start of the file and therefore include the prefix, while box
            // sizes stay as they were.
            EXPECT_EQ(std::get<1>(t.second[i]) + 9, std::get<1>(at[i]));
            EXPECT_EQ(std::get<2>(t.second[i]), std::get<2>(at[i]));
        }
    }
}

} // namespace
