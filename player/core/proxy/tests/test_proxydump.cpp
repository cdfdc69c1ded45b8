// The debug dumps, read back by an independent reader (readdump.py) that knows
// only the file layout: payloads, "%d\n" size lines and 56-byte records, or
// planes and 64-byte records.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/api/rdxsettings.h"
#include "core/proxy/proxydump.h"
#include "rdxlog.h"
#include "testpaths.h"

namespace {
// A file that cannot be opened gives an empty string, so a missing dump shows up as a mismatch
// with the expected bytes and not as an error of its own.
std::string ReadAll(const std::string &sPath)
{
    std::ifstream f(sPath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Two lower-case digits a byte, high half first, so 0xde 0xad becomes "dead". This has to match
// the way the reader prints its "payload" strings.
std::string Hex(const std::vector<uint8_t> &t)
{
    static const char s_ach[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : t) {
        s += s_ach[b >> 4];
        s += s_ach[b & 15];
    }
    return s;
}

class ProxyDump : public testing::Test {
protected:
    // The dump is handed the address of m_nPort, so m_nPort must stay declared before m_tDump: it
    // is then set first and destroyed last.
    ProxyDump() : m_nPort(5), m_tDump(&m_nPort) {}
    void SetUp() override
    {
        RdxConfigLog(RDX_LOG_OFF, 0, nullptr, 0, 0);
        // mkdtemp writes the final name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char achDir[] = "/tmp/rdxdumpXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(achDir));
        m_sDir = achDir;
        RdxSetDebugDir(m_sDir.c_str());
    }
    void TearDown() override
    {
        // The debug folder is set outside the fixture, so it is cleared before the folder goes.
        // m_tDump is destroyed after TearDown and may still hold files open here, as in the
        // capture test; POSIX lets them be unlinked all the same.
        RdxSetDebugDir(nullptr);
        std::string sCmd = "rm -rf '" + m_sDir + "'";
        EXPECT_EQ(0, system(sCmd.c_str()));
    }

    // Runs the reader; a reader failure fails the test with its message.
    nlohmann::json Read(const std::vector<std::string> &tArgs)
    {
        std::string sCmd = "python3 '" + SourcePath("player/core/proxy/tests/readdump.py") + "'";
        for (size_t i = 0; i < tArgs.size(); i++) {
            // The first argument is the reader's mode and goes in bare; the others are file names,
            // quoted and placed in the test's folder. {"pictures", "pic.yuv", "pic.info"} becomes:
            // pictures '<dir>/pic.yuv' '<dir>/pic.info'.
            sCmd += i == 0 ? " " + tArgs[i] : " '" + m_sDir + "/" + tArgs[i] + "'";
        }
        // Error output joins the pipe so that a Python traceback appears in the failure message.
        // The reader must therefore print nothing but JSON when it succeeds, or the parse below
        // throws.
        sCmd += " 2>&1";
        std::string sOut;
        FILE *p = popen(sCmd.c_str(), "r");
        EXPECT_NE(nullptr, p);
        if (p == nullptr) {
            return nlohmann::json();
        }
        char ach[4096];
        size_t n;
        while ((n = fread(ach, 1, sizeof(ach), p)) > 0) {
            sOut.append(ach, n);
        }
        int nStatus = pclose(p);
        EXPECT_EQ(0, nStatus) << sOut;
        // A failed reader yields a null value, whose size() is 0, so the size assertions in the
        // tests stop there before indexing into it.
        return nStatus == 0 ? nlohmann::json::parse(sOut) : nlohmann::json();
    }

    nlohmann::json Frames(const std::string &sPrefix)
    {
        return Read({"frames", sPrefix + ".dat", sPrefix + ".txt", sPrefix + ".info"});
    }

    // A video frame: key frames have type 0.
    void Video(uint32_t dwId, bool bKey, std::vector<uint8_t> tPayload)
    {
        tagRawData t = {};
        m_tPayload = std::move(tPayload);
        // An empty payload is passed as a null pointer with size 0.
        t.pData = m_tPayload.empty() ? nullptr : m_tPayload.data();
        t.byMediaType = 106;
        t.dwDataSize = static_cast<uint32_t>(m_tPayload.size());
        t.dwFrameID = dwId;
        // The times are derived from the id, so a record read back can be tied to its frame: id 10
        // gives 1000 + 10 * 40 = 1400.
        t.dwTimeStamp = 1000 + dwId * 40;
        t.dwSSRC = 0xabcdef01u;
        t.qwRawTimeStamp = 0x0102030405060708ull + dwId;
        t.byFrameType = bKey ? 0 : 1;
        t.byFrameRate = 25;
        t.wWidth = 1920;
        t.wHeight = 1080;
        m_tDump.WriteVideoIn(&t);
    }

    // The ids come in file order, so comparing the whole vector catches a missing, extra or
    // misplaced frame.
    static std::vector<uint32_t> Ids(const nlohmann::json &j)
    {
        std::vector<uint32_t> t;
        for (const auto &f : j) {
            t.push_back(f["id"].get<uint32_t>());
        }
        return t;
    }

    int32_t m_nPort;
    CProxyDump m_tDump;
    std::string m_sDir;
    std::vector<uint8_t> m_tPayload;
};
}  // namespace

TEST_F(ProxyDump, VideoInputGoesToThreeFilesInTheDebugFolderReadableByAnOutsideReader)
{
    Video(0, true, {1, 2, 3}); // off: nothing written
    // Only the last part of the Windows path is used: the files are cam.dat, cam.txt and cam.info
    // in the debug folder, not on any "c:" path.
    ASSERT_EQ(0, m_tDump.Switch(RDX_DUMP_VIDEO_IN, "c:\\yuv\\cam", 1, 0, 0));
    EXPECT_TRUE(m_tDump.IsOn(RDX_DUMP_VIDEO_IN));
    EXPECT_EQ(m_sDir + "/cam.dat", m_tDump.FilePath(RDX_DUMP_VIDEO_IN));
    std::vector<uint8_t> tBig(3000);
    for (size_t i = 0; i < tBig.size(); i++) {
        // Since 7 is odd, the low byte of i * 7 runs through all 256 values, line ends and zeros
        // included, so a text-mode write or a stop at a zero byte would show.
        tBig[i] = static_cast<uint8_t>(i * 7);
    }
    Video(10, true, {0xde, 0xad});
    // A frame without data still counts: it adds a "0" size line and a record, which keeps the
    // three files in step.
    Video(11, false, {});
    Video(12, false, tBig);
    ASSERT_EQ(0, m_tDump.Switch(RDX_DUMP_VIDEO_IN, nullptr, 0, 0, 0));
    EXPECT_FALSE(m_tDump.IsOn(RDX_DUMP_VIDEO_IN));
    Video(13, true, {9}); // off again

    nlohmann::json j = Frames("cam");
    // Five frames were offered; three records prove that frames 0 and 13, sent while the dump was
    // off, left nothing.
    ASSERT_EQ(3u, j.size());
    EXPECT_EQ("dead", j[0]["payload"]);
    EXPECT_EQ("", j[1]["payload"]);
    EXPECT_EQ(Hex(tBig), j[2]["payload"]);
    EXPECT_EQ("2\n0\n3000\n", ReadAll(m_sDir + "/cam.txt"));
    EXPECT_EQ(106, j[0]["media"]);
    EXPECT_EQ(1000 + 10 * 40, j[0]["ts"]);
    EXPECT_EQ(0xabcdef01u, j[0]["ssrc"]);
    EXPECT_EQ(0x0102030405060708ull + 12, j[2]["rawts"]);
    EXPECT_EQ(0, j[0]["ftype"]);
    EXPECT_EQ(1, j[1]["ftype"]);
    EXPECT_EQ(25, j[0]["rate"]);
    EXPECT_EQ(1920, j[0]["width"]);
    EXPECT_EQ(1080, j[0]["height"]);
    for (const char *sz : {"cam.dat", "cam.txt", "cam.info"}) {
        struct stat st;
        ASSERT_EQ(0, stat((m_sDir + "/" + sz).c_str(), &st)) << sz;
        // The mask drops the file type bits. Only the owner may read or write a dump; with a usual
        // umask of 022, a plain fopen would give 0644 and fail here.
        EXPECT_EQ(0600u, st.st_mode & 0777u) << sz;
    }
}

TEST_F(ProxyDump, ResetTypeOneStartsEachFileAtAKeyFrameAndTypeTwoStops)
{
    // Two key-frame groups a file: the third key frame starts the file again.
    ASSERT_EQ(0, m_tDump.Switch(RDX_DUMP_VIDEO_IN, "seg", 1, 1, 2));
    // Even ids are key frames. Keys 0 and 2 fill the first file, key 4 is the third and starts it
    // again, and key 6 is only the second of the new file, so 4, 5 and 6 remain.
    for (uint32_t i = 0; i < 7; i++) {
        Video(i, i % 2 == 0, {static_cast<uint8_t>(i)});
    }
    EXPECT_EQ((std::vector<uint32_t>{4, 5, 6}), Ids(Frames("seg")));
    EXPECT_TRUE(m_tDump.IsOn(RDX_DUMP_VIDEO_IN));

    ASSERT_EQ(0, m_tDump.Switch(RDX_DUMP_VIDEO_IN, "once", 1, 2, 2));
    // Files of "seg" are still open: a path given while on only names the next files.
    ASSERT_EQ(0, m_tDump.Switch(RDX_DUMP_VIDEO_IN, nullptr, 0, 0, 0));
    ASSERT_EQ(0, m_tDump.Switch(RDX_DUMP_VIDEO_IN, "once", 1, 2, 2));
    for (uint32_t i = 0; i < 7; i++) {
        Video(i, i % 2 == 0, {static_cast<uint8_t>(i)});
    }
    // With type 2 the third key frame ends the dump instead: 0 to 3 are kept, key frame 4 is not
    // written, and the dump has switched itself off without a call to Switch.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3}), Ids(Frames("once")));
    EXPECT_FALSE(m_tDump.IsOn(RDX_DUMP_VIDEO_IN));
}

TEST_F(ProxyDump, AudioStreamsGoToTheirOwnSets)
{
    ASSERT_EQ(0, m_tDump.Switch(RDX_DUMP_AUDIO_IN, "aud", 1, 0, 0));
    std::vector<uint8_t> tPayload = {1, 2, 3, 4};
    // Even ids go to stream 1 and odd ids to stream 2. The first set has the plain name "aud", the
    // second "aud2".
    for (uint32_t i = 0; i < 4; i++) {
        tagRawData t = {};
        t.pData = tPayload.data();
        t.dwDataSize = 4;
        t.dwFrameID = i;
        t.byMediaType = 5;
        // The reserved fields are filled for stream 2 alone, so the 240 and 2 read back below can
        // only come from its own records.
        t.wReserved0 = i % 2 ? 240 : 0;
        t.wReserved1 = i % 2 ? 2 : 0;
        m_tDump.WriteAudioIn(i % 2 ? 2 : 1, &t);
    }
    // A null frame must be harmless, and it adds no record to either set checked below.
    m_tDump.WriteAudioIn(3, nullptr);
    ASSERT_EQ(0, m_tDump.Switch(RDX_DUMP_AUDIO_IN, nullptr, 0, 0, 0));
    EXPECT_EQ((std::vector<uint32_t>{0, 2}), Ids(Frames("aud")));
    nlohmann::json j = Frames("aud2");
    EXPECT_EQ((std::vector<uint32_t>{1, 3}), Ids(j));
    EXPECT_EQ(240, j[0]["res0"]);
    EXPECT_EQ(2, j[0]["res1"]);
}

TEST_F(ProxyDump, PicturesAreWrittenAsStoredOrRowByRowFromAMappedSurface)
{
    ASSERT_EQ(0, m_tDump.Switch(RDX_DUMP_PICTURE, "pic", 1, 0, 0));
    // 4x2 I420 as stored: 12 bytes.
    std::vector<uint8_t> tI420(12);
    for (size_t i = 0; i < tI420.size(); i++) {
        tI420[i] = static_cast<uint8_t>(i);
    }
    __tVXFrameInfo t = {};
    t.pData = tI420.data();
    t.dwDataLen = 12;
    t.nFrameID = 3;
    t.qwTimeStamp = 0x1122334455ull;
    t.dwPicFormat = 112;
    t.wWidth = 4;
    t.wHeight = 2;
    m_tDump.WritePicture(&t);
    // 4x2 NV12 in a surface with rows of 8 bytes: only 4 bytes a row count.
    std::vector<uint8_t> tLuma(16, 0xee), tChroma(8, 0xee);
    for (int i = 0; i < 4; i++) {
        tLuma[i] = 0x10;
        tLuma[8 + i] = 0x11;
        tChroma[i] = 0x80;
    }
    TRdxMappedPicture tMapped = {tLuma.data(), tChroma.data(), 8, 8, 4, 2, 0};
    // t still points at the I420 bytes of the first picture, so the expected output also proves
    // that the mapped planes are written and not pData.
    t.dwDataKind = RDX_DATA_SURFACE;
    t.nFrameID = 4;
    t.dwPicFormat = 111;
    m_tDump.WritePicture(&t, &tMapped);
    // 2x2 32-bit pixels in rows of 12 bytes.
    std::vector<uint8_t> tRgb(24, 0xee);
    for (int i = 0; i < 8; i++) {
        tRgb[i] = 0x20;
        tRgb[12 + i] = 0x21;
    }
    // Two pixels of 4 bytes use 8 of the 12 bytes in a row. There is no second plane, hence the
    // null pointer and the stride of 0.
    TRdxMappedPicture tRgbMapped = {tRgb.data(), nullptr, 12, 0, 2, 2, 1};
    t.nFrameID = 5;
    t.dwPicFormat = 102;
    m_tDump.WritePicture(&t, &tRgbMapped);
    ASSERT_EQ(0, m_tDump.Switch(RDX_DUMP_PICTURE, nullptr, 0, 0, 0));

    nlohmann::json j = Read({"pictures", "pic.yuv", "pic.info"});
    ASSERT_EQ(3u, j["records"].size());
    EXPECT_EQ(3, j["records"][0]["id"]);
    EXPECT_EQ(12, j["records"][0]["len"]);
    EXPECT_EQ(0x1122334455ull, j["records"][0]["ts"]);
    EXPECT_EQ(112, j["records"][0]["format"]);
    EXPECT_EQ(4, j["records"][0]["width"]);
    EXPECT_EQ(2, j["records"][1]["kind"]);
    // 12 stored bytes, then 4 * 2 luma and 4 chroma bytes, then two rows of 8: 40 in all.
    EXPECT_EQ(12 + 12 + 16, j["bytes"]);
    std::string sExpected(tI420.begin(), tI420.end());
    sExpected += std::string(4, '\x10') + std::string(4, '\x11') + std::string(4, '\x80');
    sExpected += std::string(8, '\x20') + std::string(8, '\x21');
    EXPECT_EQ(sExpected, ReadAll(m_sDir + "/pic.yuv"));
}

TEST_F(ProxyDump, PcmStagesGoToTheirFilesAndTheLimitStartsThemAgain)
{
    ASSERT_EQ(0, m_tDump.Switch(RDX_DUMP_PCM, "pcm", 1, 1, 0)); // a limit of 0 counts as 1
    std::vector<uint8_t> tSamples = {1, 2, 3, 4, 5, 6};
    __tVXFrameInfo t = {};
    t.pData = tSamples.data();
    t.dwDataLen = 6;
    t.dwDataKind = RDX_DATA_PCM;
    for (int i = 0; i < 2; i++) {
        t.nFrameID = i;
        m_tDump.WritePcm(RDX_DUMP_PCM_DECODED, &t);
        // Both stages share one buffer, so the first byte tells them apart: 1 when decoded, 0x50 +
        // i when processed. It is put back to 1 before the next decoded frame.
        tSamples[0] = static_cast<uint8_t>(0x50 + i);
        m_tDump.WritePcm(RDX_DUMP_PCM_PROCESSED, &t);
        tSamples[0] = 1;
    }
    ASSERT_EQ(0, m_tDump.Switch(RDX_DUMP_PCM, nullptr, 0, 0, 0));
    // Only the last decoded frame and its processed samples remain.
    nlohmann::json j = Read({"pictures", "pcm-ad.pcm", "pcm-ad.info"});
    ASSERT_EQ(1u, j["records"].size());
    EXPECT_EQ(1, j["records"][0]["id"]);
    EXPECT_EQ(1, j["records"][0]["kind"]);
    EXPECT_EQ(std::string("\x01\x02\x03\x04\x05\x06"), ReadAll(m_sDir + "/pcm-ad.pcm"));
    EXPECT_EQ(std::string("\x51\x02\x03\x04\x05\x06"), ReadAll(m_sDir + "/pcm-adproc.pcm"));
    // One 64-byte record: the processed files were started again together with the decoded ones.
    EXPECT_EQ(64u, ReadAll(m_sDir + "/pcm-adproc.info").size());
}

TEST_F(ProxyDump, CaptureWritesPayloadsAndSizesBesideTheGivenName)
{
    // The given name is kept whole, extension included, and the sizes go to that name with ".txt"
    // added.
    ASSERT_EQ(0, m_tDump.Switch(RDX_DUMP_CAPTURE, "cap.g711", 1, 0, 0));
    const uint8_t aby[] = {7, 8, 9};
    m_tDump.WriteCapture(aby, 3);
    m_tDump.WriteCapture(aby, 1);
    // Flushed as written: readable while the dump is on.
    EXPECT_EQ(std::string("\x07\x08\x09\x07"), ReadAll(m_sDir + "/cap.g711"));
    EXPECT_EQ("3\n1\n", ReadAll(m_sDir + "/cap.g711.txt"));
}

TEST_F(ProxyDump, RefusesSymbolicLinksAndOverlongPaths)
{
    const std::string sTarget = m_sDir + "/target";
    { std::ofstream(sTarget) << "keep"; }
    // The link takes the place of the size file, so the refusal comes after another file of the
    // set has been opened.
    ASSERT_EQ(0, symlink(sTarget.c_str(), (m_sDir + "/evil.txt").c_str()));
    EXPECT_EQ(-1, m_tDump.Switch(RDX_DUMP_VIDEO_IN, "evil", 1, 0, 0));
    EXPECT_FALSE(m_tDump.IsOn(RDX_DUMP_VIDEO_IN));
    // Unchanged text proves that the link was not followed and its target not truncated.
    EXPECT_EQ("keep", ReadAll(sTarget));
    // The file opened before the refusal stays open; switching off closes it.
    EXPECT_EQ(0, m_tDump.Switch(RDX_DUMP_VIDEO_IN, nullptr, 0, 0, 0));

    EXPECT_EQ(-1, m_tDump.Switch(RDX_DUMP_PICTURE, std::string(513, 'a').c_str(), 1, 0, 0));
    EXPECT_FALSE(m_tDump.IsOn(RDX_DUMP_PICTURE));
}
