// The stand-in accelerator's H.264 decoder fed by the slice parser, as a
// device would be: x264 streams made by ffmpeg decode to ffmpeg's own
// pictures, in display order, read back from the NV12 surfaces.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>
#include <string.h>

extern "C" {
#include <libavutil/md5.h>
}
#include <libyuv.h>

#include <sstream>
#include <string>
#include <vector>

#include "h264streamtools.h"
#include "logcapture.h"
#include "rdxd3d9.h"
#include "rdxdllmanage.h"
#include "rdxdxva2dec.h"
#include "rdxlog.h"
#include "testpaths.h"
#include "xmonitors.h"
#include "video/codec/h264codes.h"
#include "video/codec/h264parser.h"
#include "x11window.h"

namespace {

// Runs before main, so the search path is settled before a test opens a library by its bare name.
__attribute__((constructor)) void StandinsOnSearchPath()
{
    RestartWithLibraryDir(BinaryPath("player"));
}

template <class T>
T StandinEntry(const char *szName)
{
    void *h = dlopen("librdxdxva2.so", RTLD_NOW | RTLD_NOLOAD);
    if (h == nullptr) {
        return nullptr;
    }
    T pf = reinterpret_cast<T>(dlsym(h, szName));
    // Gives back just the reference taken above. The function pointer stays valid for as long as
    // whoever loaded the library keeps it loaded.
    dlclose(h);
    return pf;
}

std::string Md5(const std::vector<uint8_t> &aby)
{
    uint8_t abyDigest[16];
    av_md5_sum(abyDigest, aby.data(), static_cast<int>(aby.size()));
    char ach[33];
    for (int i = 0; i < 16; i++) {
        // Each step writes two digits and a terminator that the next step overwrites. The last
        // terminator lands at index 32, which is why the buffer holds 33.
        snprintf(ach + 2 * i, 3, "%02x", abyDigest[i]);
    }
    return ach;
}

// Has ffmpeg decode the file and returns one digest for each picture, in the order ffmpeg puts
// them out, which is display order. The list is empty if ffmpeg printed no picture lines, so
// callers check its length.
std::vector<std::string> FfmpegMd5s(const std::string &sPath)
{
    std::vector<std::string> as;
    std::istringstream ss(RunTool("ffmpeg -v error -i '" + sPath + "' -f framemd5 -pix_fmt yuv420p -"));
    for (std::string sLine; std::getline(ss, sLine);) {
        if (!sLine.empty() && sLine[0] != '#') {
            // The digest is the last of the comma-separated fields and is padded with spaces,
            // which the next line strips so that it compares equal to what Md5 returns.
            as.push_back(sLine.substr(sLine.rfind(',') + 1));
            as.back().erase(0, as.back().find_first_not_of(' '));
        }
    }
    return as;
}

// A surface's picture as planar 4:2:0 of the stream's own size.
int ReadPicture(IRdxSurface9 *p, uint32_t w, uint32_t h, std::vector<uint8_t> *paby)
{
    TRdxSurfaceDesc d;
    TRdxLockedRect r;
    int hr = p->GetDesc(&d);
    // The assignment inside the condition keeps the code of whichever call failed. It is returned
    // unchanged, since tests compare it with RDX_E_PICTURE_NOT_DECODED, and the output vector is
    // left as it was.
    if (hr != 0 || (hr = p->LockRect(&r, nullptr, RDX_LOCK_READONLY)) != 0) {
        return hr;
    }
    paby->resize(size_t{w} * h * 3 / 2);
    uint8_t *pbyY = paby->data();
    const uint8_t *pbySrc = static_cast<const uint8_t *>(r.pBits);
    // Chroma is found by the surface's height, not the picture's. A 112 x 72 picture lies in a
    // surface of 112 x 80, so its chroma starts at row 80; starting at row 72 would read luma
    // padding as colour.
    libyuv::NV12ToI420(pbySrc, r.nPitch, pbySrc + size_t{d.dwHeight} * r.nPitch, r.nPitch, pbyY,
                       static_cast<int>(w), pbyY + w * h, static_cast<int>(w / 2), pbyY + w * h * 5 / 4,
                       static_cast<int>(w / 2), static_cast<int>(w), static_cast<int>(h));
    p->UnlockRect();
    return 0;
}

// The device side of the parser: each picture through the decoder's
// buffers, as a driver takes them.
class CDecoderSink : public IH264DxvaSink {
public:
    // Takes one picture through BeginFrame, the four buffers, Execute and EndFrame. Each step runs
    // only if those before it gave 0, and the first failing code is what the parser gets back.
    int SubmitPicture(TH264DxvaPicture &t) override
    {
        // CurrPic carries a flag beside the surface index, so it is masked before it indexes
        // apSurface.
        const uint32_t dwSurface = t.ptPicParams->CurrPic & DXVA_PIC_INDEX_MASK;
        // The range test comes first, as the index is used in the same condition. When BeginFrame
        // fails no frame is open, and so this return skips EndFrame.
        if (dwSurface >= apSurface.size() || pDecoder->BeginFrame(apSurface[dwSurface], nullptr) != 0) {
            return -1;
        }
        // Filled in the order picture parameters, matrices, bitstream, slice control. Execute is
        // reached only when all four are set.
        DXVA2_DecodeBufferDesc at[4] = {};
        int hr = Put(RDX_DXVA2_PICTURE_PARAMS, t.ptPicParams, sizeof(DXVA_PicParams_H264), &at[0]);
        if (hr == 0) {
            hr = Put(RDX_DXVA2_INVERSE_QUANT, t.ptQmatrix, sizeof(DXVA_Qmatrix_H264), &at[1]);
        }
        if (hr == 0) {
            void *pv = nullptr;
            uint32_t dwSize = 0;
            uint32_t dwUsed = 0;
            hr = pDecoder->GetBuffer(RDX_DXVA2_BITSTREAM, &pv, &dwSize);
            if (hr == 0) {
                hr = H264BuildBitstream(t.pbySliceData, t.ptNals, t.ptSlices, t.dwSliceCount, t.dwPicMbs,
                                        static_cast<uint8_t *>(pv), dwSize, &dwUsed);
                // Released whether or not the build worked, so that a failed picture does not
                // leave the buffer held.
                pDecoder->ReleaseBuffer(RDX_DXVA2_BITSTREAM);
                // The descriptor gives the bytes really written, not the size of the buffer, along
                // with the picture's count of macroblocks.
                at[2] = {RDX_DXVA2_BITSTREAM, 0, 0, dwUsed, 0, t.dwPicMbs, 0, 0, 0, 0, nullptr};
            }
        }
        if (hr == 0) {
            std::vector<uint8_t> aby;
            // A short entry has the same fields as the start of a long one, so copying the first
            // nEntry bytes of each gives a packed array in either form. The parser's entries could
            // not be copied in one block for the short form, because their stride is that of the
            // long one.
            const size_t nEntry = bShortEntries ? sizeof(DXVA_Slice_H264_Short) : sizeof(DXVA_Slice_H264_Long);
            for (uint32_t i = 0; i < t.dwSliceCount; ++i) {
                const uint8_t *pby = reinterpret_cast<const uint8_t *>(&t.ptSlices[i]);
                aby.insert(aby.end(), pby, pby + nEntry);
            }
            hr = Put(RDX_DXVA2_SLICE_CONTROL, aby.data(), static_cast<uint32_t>(aby.size()), &at[3]);
        }
        if (hr == 0) {
            DXVA2_DecodeExecuteParams tExec = {4, at, nullptr};
            hr = pDecoder->Execute(&tExec);
        }
        // Closes the frame opened above even after a failed step. Its own result is not looked at;
        // hr still tells of the step that failed.
        pDecoder->EndFrame(nullptr);
        return hr;
    }

    // Copies one parameter block into the decoder's buffer of that type and fills in its
    // descriptor. A code from GetBuffer is passed on as it is, and -1 stands for a buffer smaller
    // than the data.
    int Put(uint32_t dwType, const void *pv, uint32_t dwLen, DXVA2_DecodeBufferDesc *pt)
    {
        void *pvBuf = nullptr;
        uint32_t dwSize = 0;
        int hr = pDecoder->GetBuffer(dwType, &pvBuf, &dwSize);
        if (hr != 0 || dwSize < dwLen) {
            return hr != 0 ? hr : -1;
        }
        memcpy(pvBuf, pv, dwLen);
        // The change is made to the copy in the decoder's buffer, not to the parser's structure.
        // The parser therefore goes on with right values and only the decoder sees the wrong one.
        if (dwType == RDX_DXVA2_PICTURE_PARAMS && pfSpoil != nullptr) {
            pfSpoil(static_cast<DXVA_PicParams_H264 *>(pvBuf));
        }
        *pt = {dwType, 0, 0, dwLen, 0, 0, 0, 0, 0, 0, nullptr};
        return pDecoder->ReleaseBuffer(dwType);
    }

    // The sink releases nothing itself: the decoder and the surfaces are let go by the fixture's
    // TearDownDecoder.
    IRdxVideoDecoder *pDecoder = nullptr;
    // The position in this list is the surface number that the parser uses, both in CurrPic and in
    // its output.
    std::vector<IRdxSurface9 *> apSurface;
    // Has to agree with the configuration the decoder was made with, so set it before OpenDecoder,
    // which asks for raw mode 2 for short entries and 1 for long ones.
    bool bShortEntries = true;
    void (*pfSpoil)(DXVA_PicParams_H264 *) = nullptr;
};

// One x264 encoding to try. Width and height must be even, because the chroma planes are taken as
// exactly half of each.
struct TClip {
    const char *szName;
    const char *szArgs;
    uint32_t dwWidth;
    uint32_t dwHeight;
};

// Tests pick clips by index: 0 as the plain one, 1 for B pictures, 2 for scaling matrices with the
// 8x8 transform, 4 for the cropped size. Add new ones at the end.
const TClip kClips[] = {
    {"baseline", "-profile:v baseline -g 12", 96, 64},
    {"main_bpyramid", "-profile:v main -bf 3 -g 9 -x264-params b-pyramid=normal", 96, 64},
    {"high_8x8_jvt", "-profile:v high -x264-params cqm=jvt:8x8dct=1", 96, 64},
    {"weightp", "-profile:v main -bf 0 -x264-params weightp=2", 96, 64},
    {"slices4_cropped", "-profile:v main -x264-params slices=4", 112, 72},
    {"bf0_poc2", "-profile:v main -bf 0 -g 10", 96, 64},
};

// Found by googletest when it prints a parameter, so that a failing case shows its name instead of
// raw bytes.
void PrintTo(const TClip &t, std::ostream *pos) { *pos << t.szName; }

// The access units are in decoding order and the digests in display order. With B pictures, entry
// i of one list does not belong to entry i of the other.
struct TMadeClip {
    std::vector<std::vector<uint8_t>> aAu;
    std::vector<std::string> asMd5;
};

// Encodes 20 pictures in a directory of its own, splits the stream and has ffmpeg decode it for
// the reference. A failure is added to the running test rather than ending it, since the fatal
// assertions work only in functions returning void; callers may thus get an empty clip.
TMadeClip MakeClip(const TClip &t)
{
    TMadeClip m;
    char achDir[] = "/tmp/rdxdxva.XXXXXX";
    if (mkdtemp(achDir) == nullptr) {
        ADD_FAILURE() << "mkdtemp";
        return m;
    }
    const std::string sPath = std::string(achDir) + "/x.264";
    // At 25 pictures a second the 0.4 s fade covers the first ten of the twenty, so brightness
    // changes from picture to picture there, which is the kind of change that weighted prediction
    // codes.
    const std::string sMake = "ffmpeg -v error -y -f lavfi -i 'testsrc2=size=" + std::to_string(t.dwWidth) + "x" +
                              std::to_string(t.dwHeight) + ":rate=25,fade=t=in:st=0:d=0.4' -frames:v 20 " +
                              "-pix_fmt yuv420p -c:v libx264 " + t.szArgs + " '" + sPath + "' 2>&1";
    // Error output is joined to the normal output, so an empty string means that ffmpeg had
    // nothing to complain of.
    EXPECT_EQ("", RunTool(sMake)) << sMake;
    m.aAu = SplitAccessUnits(ReadWholeFile(sPath));
    m.asMd5 = FfmpegMd5s(sPath);
    // Both readers are done with the file by now, and the directory has to be empty before rmdir
    // can remove it.
    unlink(sPath.c_str());
    rmdir(achDir);
    return m;
}

// A window on the test's X server, and the stand-in's scripts undone after
// each test.
class StandinOnWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server may still be coming up: two seconds of tries.
        for (int i = 0; i < 20 && m_pDisplay == nullptr; ++i) {
            m_pDisplay = XOpenDisplay(nullptr);
            if (m_pDisplay == nullptr) {
                // With no descriptors to watch, poll is simply a sleep of 100 ms.
                poll(nullptr, 0, 100);
            }
        }
        ASSERT_NE(nullptr, m_pDisplay);
        m_hWnd = XCreateSimpleWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), 0, 0, 320, 240, 0, 0, 0);
        // Xlib queues requests. This round trip makes sure the window exists on the server before
        // its id is used over another connection.
        XSync(m_pDisplay, False);
    }
    void TearDown() override
    {
        // googletest runs TearDown even after a fatal failure in SetUp, so the display may still
        // be null here.
        if (m_pDisplay != nullptr) {
            XDestroyWindow(m_pDisplay, m_hWnd);
            XCloseDisplay(m_pDisplay);
        }
        auto pfOffer = StandinEntry<PRdxStandinSetDecoderOffer>("RdxStandinSetDecoderOffer");
        // Null when nothing has loaded the library, and then there is no script to undo. The offer
        // and the faults are kept in the library rather than in the fixture, so they would outlast
        // the test that set them.
        if (pfOffer != nullptr) {
            pfOffer(nullptr, 0, nullptr, 0);
        }
        auto pfFault = StandinEntry<PRdxStandinScriptFault>("RdxStandinScriptFault");
        if (pfFault != nullptr) {
            pfFault(RDX_FAULT_DECODE_PENDING, 0);
        }
    }

    Display *m_pDisplay = nullptr;
    Window m_hWnd = 0;
};

class Dxva2Standin : public StandinOnWindow {
protected:
    void SetUp() override
    {
        StandinOnWindow::SetUp();
        // A fatal assertion leaves only the function it stands in. The base SetUp can fail and
        // return here, so its result has to be checked again.
        ASSERT_NE(nullptr, m_pDisplay);
        auto pfCreate = reinterpret_cast<PRdxDirect3DCreate9Ex>(GetDirect3DCreate9Ex());
        ASSERT_NE(nullptr, pfCreate);
        ASSERT_EQ(0, pfCreate(32, &m_pD3D));
        TRdxPresentParams tParams = {0, 0, RDX_FMT_X8R8G8B8, 1, 1, 0, 1, 0, 0};
        ASSERT_EQ(0, m_pD3D->CreateDeviceEx(0, 1, m_hWnd, 0x2 | 0x4, &tParams, nullptr, &m_pDevice));
        void *pv = nullptr;
        ASSERT_EQ(0, DXVA2_CreateVideoService(m_pDevice, &RDX_IID_VIDEO_DECODER_SERVICE, &pv));
        m_pService = static_cast<IRdxVideoDecoderService *>(pv);
    }
    // Lets the decoder go before the surfaces it was made on. It can be called at any time and
    // more than once, as it clears what it releases. Call it before a second OpenDecoder, which
    // overwrites the pointers without releasing them.
    void TearDownDecoder()
    {
        if (m_tSink.pDecoder != nullptr) {
            m_tSink.pDecoder->Release();
            m_tSink.pDecoder = nullptr;
        }
        for (IRdxSurface9 *p : m_tSink.apSurface) {
            p->Release();
        }
        m_tSink.apSurface.clear();
    }
    // Releases in the reverse order of making: decoder and surfaces, service, device, Direct3D,
    // and last the window the device was made for. The null checks serve a SetUp that stopped
    // halfway.
    void TearDown() override
    {
        TearDownDecoder();
        if (m_pService != nullptr) {
            m_pService->Release();
        }
        if (m_pDevice != nullptr) {
            m_pDevice->Release();
        }
        if (m_pD3D != nullptr) {
            m_pD3D->Release();
        }
        StandinOnWindow::TearDown();
    }

    // 25 surfaces and a decoder on the first configuration offered.
    void OpenDecoder(uint32_t w, uint32_t h)
    {
        uint32_t dwCount = 0;
        TRdxGuid tGuid;
        ASSERT_EQ(0, m_pService->GetDecoderDeviceGuids(&dwCount, &tGuid, 1));
        ASSERT_EQ(1u, dwCount);
        EXPECT_TRUE(RdxGuidEqual(DXVA2_ModeH264_E, tGuid));
        uint32_t dwFormat = 0;
        ASSERT_EQ(0, m_pService->GetDecoderRenderTargets(tGuid, &dwCount, &dwFormat, 1));
        EXPECT_EQ(uint32_t{RDX_FMT_NV12}, dwFormat);
        // Coded pictures consist of whole 16 x 16 macroblocks, so both sides are rounded up: 112 x
        // 72 becomes 112 x 80, while 96 x 64 stays as it is.
        const TRdxVideoDesc tDesc = {(w + 15) & ~15u, (h + 15) & ~15u, RDX_FMT_NV12};
        DXVA2_ConfigPictureDecode tConfig;
        ASSERT_EQ(0, m_pService->GetDecoderConfigurations(tGuid, &tDesc, &dwCount, &tConfig, 1));
        ASSERT_EQ(1u, dwCount);
        EXPECT_TRUE(RdxGuidEqual(DXVA_NoEncrypt, tConfig.guidConfigBitstreamEncryption));
        // Replaces the offered value so that the decoder expects the form of slice entry that the
        // sink is going to send.
        tConfig.ConfigBitstreamRaw = m_tSink.bShortEntries ? 2 : 1;
        IRdxSurface9 *ap[25] = {};
        // The count is of surfaces beyond the first: 24 here fills all 25 places of the array.
        ASSERT_EQ(0, m_pService->CreateSurface(tDesc.dwWidth, tDesc.dwHeight, 24, RDX_FMT_NV12, RDX_POOL_DEFAULT, 0,
                                               0, ap, nullptr));
        // Handed to the sink before the decoder is made, so TearDownDecoder releases the surfaces
        // even if the next call fails.
        m_tSink.apSurface.assign(ap, ap + 25);
        ASSERT_EQ(0, m_pService->CreateVideoDecoder(tGuid, &tDesc, &tConfig, ap, 25, &m_tSink.pDecoder));
    }

    // Every picture the parser puts out, read back, in output order.
    std::vector<std::string> DecodeAll(const TClip &c, const TMadeClip &m)
    {
        std::vector<std::string> as;
        CH264DxvaParser tParser;
        // The parser is given the stream's own size, not the rounded one that the surfaces have.
        EXPECT_EQ(0, tParser.Open(c.dwWidth, c.dwHeight, &m_tSink));
        TH264DxvaOutput tOut;
        auto Take = [&]() {
            std::vector<uint8_t> aby;
            const int hr = ReadPicture(m_tSink.apSurface[static_cast<size_t>(tOut.nSurface)], c.dwWidth, c.dwHeight,
                                       &aby);
            // A failed read becomes an entry of its own, so it shows in the comparison at the
            // place of the picture it belongs to.
            as.push_back(hr == 0 ? Md5(aby) : "read failed " + std::to_string(hr));
        };
        for (const std::vector<uint8_t> &au : m.aAu) {
            const int n = tParser.Process(au.data(), static_cast<uint32_t>(au.size()), &tOut);
            // H264_NO_PICTURE is normal while pictures wait for their turn in display order. Every
            // other code is put down as an error entry, and decoding goes on with the next access
            // unit.
            if (n == H264_OK) {
                Take();
            } else if (n != H264_NO_PICTURE) {
                as.push_back("error " + std::to_string(n));
            }
        }
        // Hands out the pictures still held for reordering, one for each call. Without this the
        // list would be shorter than ffmpeg's for clips whose last pictures are held.
        while (tParser.Drain(&tOut) == H264_OK) {
            Take();
        }
        tParser.Close();
        return as;
    }

    IRdxDirect3D9Ex *m_pD3D = nullptr;
    IRdxDevice9Ex *m_pDevice = nullptr;
    IRdxVideoDecoderService *m_pService = nullptr;
    CDecoderSink m_tSink;
};

// Joins the device fixture to the clip list, so that each clip is a test case with a device and
// window of its own.
class Dxva2StandinClips : public Dxva2Standin, public ::testing::WithParamInterface<TClip> {};

TEST_P(Dxva2StandinClips, PicturesEqualFfmpegsInDisplayOrder)
{
    const TClip &c = GetParam();
    const TMadeClip m = MakeClip(c);
    // An empty clip would decode to an empty list and compare equal, so the count is checked
    // before anything is decoded.
    ASSERT_EQ(20u, m.asMd5.size());
    for (bool bShort : {true, false}) {
        SCOPED_TRACE(bShort ? "short entries" : "long entries");
        TearDownDecoder();
        // The order matters: the old decoder goes first, then the form is chosen, and then
        // OpenDecoder reads it for the configuration.
        m_tSink.bShortEntries = bShort;
        OpenDecoder(c.dwWidth, c.dwHeight);
        EXPECT_EQ(m.asMd5, DecodeAll(c, m));
    }
}

INSTANTIATE_TEST_SUITE_P(X264, Dxva2StandinClips, ::testing::ValuesIn(kClips));

}  // namespace

namespace {
// Fields that the rebuilt parameter sets carry: a wrong one must not go
// unseen.
struct TSpoil {
    const char *szName;
    void (*pf)(DXVA_PicParams_H264 *);
};
// The flags are toggled rather than set, so they end up wrong whatever the clip uses. Each change
// starts from the parser's right values, as only the copy in the buffer is altered.
const TSpoil kSpoils[] = {
    {"pic_init_qp", [](DXVA_PicParams_H264 *p) { p->pic_init_qp_minus26 += 3; }},
    {"chroma_qp_offset", [](DXVA_PicParams_H264 *p) { p->chroma_qp_index_offset += 2; }},
    {"transform_8x8", [](DXVA_PicParams_H264 *p) { p->wBitFields ^= DXVA_PP_TRANSFORM_8X8; }},
    {"entropy_coding", [](DXVA_PicParams_H264 *p) { p->entropy_coding_mode_flag ^= 1; }},
    {"frame_num_bits", [](DXVA_PicParams_H264 *p) { p->log2_max_frame_num_minus4 += 1; }},
};

TEST_F(Dxva2Standin, AWrongPictureParameterShowsAsAWrongPicture)
{
    // The clip with the 8x8 transform and the scaling matrices.
    const TClip c = kClips[2];
    const TMadeClip m = MakeClip(c);
    for (const TSpoil &s : kSpoils) {
        SCOPED_TRACE(s.szName);
        TearDownDecoder();
        OpenDecoder(c.dwWidth, c.dwHeight);
        m_tSink.pfSpoil = s.pf;
        const std::vector<std::string> as = DecodeAll(c, m);
        ASSERT_EQ(m.asMd5.size(), as.size());
        // A single differing entry is enough. An error or a failed read is an entry too and would
        // also count as a difference.
        EXPECT_NE(m.asMd5, as);
    }
}

TEST_F(Dxva2Standin, ASurfaceReadBeforeItsPictureAnswersNotDecoded)
{
    OpenDecoder(96, 64);
    std::vector<uint8_t> aby;
    // The surface is fresh from OpenDecoder, with no picture ever begun on it.
    EXPECT_EQ(RDX_E_PICTURE_NOT_DECODED, ReadPicture(m_tSink.apSurface[3], 96, 64, &aby));
    // A picture begun but never executed leaves the surface unreadable too.
    ASSERT_EQ(0, m_tSink.pDecoder->BeginFrame(m_tSink.apSurface[3], nullptr));
    EXPECT_EQ(0, m_tSink.pDecoder->EndFrame(nullptr));
    EXPECT_EQ(RDX_E_PICTURE_NOT_DECODED, ReadPicture(m_tSink.apSurface[3], 96, 64, &aby));
    // Writers (the decoder itself) are not held back.
    TRdxLockedRect r;
    // Flags of 0 instead of RDX_LOCK_READONLY make this a lock for writing, which succeeds on the
    // same surface that has just refused a reader.
    ASSERT_EQ(0, m_tSink.apSurface[3]->LockRect(&r, nullptr, 0));
    EXPECT_EQ(0, m_tSink.apSurface[3]->UnlockRect());
}

TEST_F(Dxva2Standin, BusyDeviceAnswersPendingAsScripted)
{
    OpenDecoder(96, 64);
    auto pfFault = StandinEntry<PRdxStandinScriptFault>("RdxStandinScriptFault");
    ASSERT_NE(nullptr, pfFault);
    // The count is the number of pending answers to come: the next two calls to BeginFrame give
    // RDX_E_PENDING and the third goes through.
    ASSERT_EQ(0, pfFault(RDX_FAULT_DECODE_PENDING, 2));
    EXPECT_EQ(RDX_E_PENDING, m_tSink.pDecoder->BeginFrame(m_tSink.apSurface[0], nullptr));
    EXPECT_EQ(RDX_E_PENDING, m_tSink.pDecoder->BeginFrame(m_tSink.apSurface[0], nullptr));
    EXPECT_EQ(0, m_tSink.pDecoder->BeginFrame(m_tSink.apSurface[0], nullptr));
    EXPECT_EQ(0, m_tSink.pDecoder->EndFrame(nullptr));
}

TEST_F(Dxva2Standin, OfferIsSetThroughTheControlEntry)
{
    auto pfOffer = StandinEntry<PRdxStandinSetDecoderOffer>("RdxStandinSetDecoderOffer");
    ASSERT_NE(nullptr, pfOffer);
    DXVA2_ConfigPictureDecode at[2] = {};
    at[0].ConfigBitstreamRaw = 1;
    at[1].ConfigBitstreamRaw = 2;
    at[1].guidConfigBitstreamEncryption = DXVA_NoEncrypt;
    const TRdxGuid atGuid[2] = {RDX_GUID_H264_VLD_ALT, DXVA2_ModeH264_F};
    ASSERT_EQ(0, pfOffer(atGuid, 2, at, 2));
    uint32_t dwCount = 0;
    TRdxGuid atGot[2];
    ASSERT_EQ(0, m_pService->GetDecoderDeviceGuids(&dwCount, atGot, 2));
    ASSERT_EQ(2u, dwCount);
    EXPECT_TRUE(RdxGuidEqual(RDX_GUID_H264_VLD_ALT, atGot[0]));
    EXPECT_TRUE(RdxGuidEqual(DXVA2_ModeH264_F, atGot[1]));
    const TRdxVideoDesc tDesc = {96, 64, RDX_FMT_NV12};
    DXVA2_ConfigPictureDecode atCfg[2];
    ASSERT_EQ(0, m_pService->GetDecoderConfigurations(DXVA2_ModeH264_F, &tDesc, &dwCount, atCfg, 2));
    ASSERT_EQ(2u, dwCount);
    EXPECT_EQ(2u, atCfg[1].ConfigBitstreamRaw);
    // This GUID was part of the usual offer but not of the one just set, so asking for its formats
    // has to fail.
    EXPECT_NE(0, m_pService->GetDecoderRenderTargets(DXVA2_ModeH264_E, &dwCount, nullptr, 0));
    // Counts of zero with real pointers make an offer of nothing: the query below succeeds and
    // reports no GUIDs.
    ASSERT_EQ(0, pfOffer(atGuid, 0, at, 0));
    EXPECT_EQ(0, m_pService->GetDecoderDeviceGuids(&dwCount, nullptr, 0));
    EXPECT_EQ(0u, dwCount);
}
}  // namespace

#include "video/codec/h264gpudec.h"

namespace {
// Drives the decoder through its handle functions, on the window from the base fixture. The open
// handle is kept in m_h. A test that closes it has to set it to null, or TearDown closes it a
// second time.
class H264GpuDecoder : public StandinOnWindow {
protected:
    void SetUp() override
    {
        StandinOnWindow::SetUp();
        ASSERT_NE(nullptr, m_pDisplay);
        // The last field turns read-back on; it is 0 here, so pictures stay in their surfaces
        // unless a test passes an extension of its own.
        m_tExt = {H264GPU_EXT_OPEN, m_hWnd, 0, 1, 0};
        ASSERT_TRUE(Loaded());
    }
    void TearDown() override
    {
        // Closed while the window still exists, since the base TearDown destroys it.
        if (m_h != nullptr) {
            EXPECT_EQ(0, H264GPUDecoderClose(m_h));
        }
        StandinOnWindow::TearDown();
    }
    // The stand-in library is loaded by the first open; one made and closed
    // brings it in for the control entries.
    bool Loaded()
    {
        if (StandinEntry<PRdxStandinSetDecoderOffer>("RdxStandinSetDecoderOffer") == nullptr) {
            void *h = nullptr;
            TH264GpuOpenParam t = {3, 0, 64, 64, &m_tExt};
            if (H264GPUDecoderOpen(&h, &t) == 0) {
                H264GPUDecoderClose(h);
            }
        }
        // Looked up anew, since the close above might have let the library go again. False makes
        // SetUp fail before a test can call a null entry.
        return StandinEntry<PRdxStandinSetDecoderOffer>("RdxStandinSetDecoderOffer") != nullptr;
    }
    // Overwrites m_h without closing what it held, so close the previous decoder first.
    int Open(uint32_t w, uint32_t h, void *pExt)
    {
        TH264GpuOpenParam t = {3, 0, static_cast<int32_t>(w), static_cast<int32_t>(h), pExt};
        return H264GPUDecoderOpen(&m_h, &t);
    }
    // On the test's window, surfaces reported, no read-back.
    int Open(uint32_t w, uint32_t h) { return Open(w, h, &m_tExt); }
    // Every picture put out, read back, with the first failure as an entry.
    std::vector<std::string> DecodeAll(const TClip &c, const TMadeClip &m)
    {
        std::vector<std::string> as;
        for (const std::vector<uint8_t> &au : m.aAu) {
            TH264GpuInput tIn = {au.data(), static_cast<uint32_t>(au.size()), {}};
            // The surface number starts at -1 and is filled in by the decoder when a picture comes
            // out.
            TH264GpuOutputExt tExt = {H264GPU_EXT_OUTPUT, -1};
            TH264GpuOutput tOut = {0, 0, 0, &tExt, nullptr};
            const int n = H264GPUDecoderProcess(m_h, &tIn, &tOut);
            // 0 means a picture came out and 1 that none is ready yet. Anything else ends the run,
            // with the code as the last entry.
            if (n == 0) {
                std::vector<uint8_t> aby(c.dwWidth * c.dwHeight * 3 / 2);
                const int hr = H264GPUDecoderReadI420(m_h, tExt.nSurface, static_cast<int>(c.dwWidth),
                                                      static_cast<int>(c.dwHeight), aby.data());
                as.push_back(hr == 0 ? Md5(aby) : "read failed " + std::to_string(hr));
            } else if (n != 1) {
                as.push_back("error " + std::to_string(n));
                break;
            }
        }
        return as;
    }
    void ExpectFfmpegsPictures(const TMadeClip &m, const std::vector<std::string> &as)
    {
        // No drain: the pictures held for reordering stay in the decoder.
        EXPECT_GE(as.size(), 15u);
        // Keeps the range below within the reference list. Only as many of ffmpeg's digests are
        // compared as there were pictures put out.
        ASSERT_LE(as.size(), m.asMd5.size());
        EXPECT_EQ(std::vector<std::string>(m.asMd5.begin(), m.asMd5.begin() + static_cast<long>(as.size())), as);
    }

    TH264GpuOpenExt m_tExt = {};
    void *m_h = nullptr;
};

TEST_F(H264GpuDecoder, OpenAndCloseCodes)
{
    TH264GpuOpenParam t = {3, 0, 64, 64, nullptr};
    EXPECT_EQ(H264GPU_ERR_NULL_HANDLE, H264GPUDecoderOpen(nullptr, &t));
    EXPECT_EQ(H264GPU_ERR_NULL_PARAMS, H264GPUDecoderOpen(&m_h, nullptr));
    // Neither refused call may have written a handle.
    EXPECT_EQ(nullptr, m_h);
    EXPECT_EQ(H264GPU_ERR_CLOSE_NULL, H264GPUDecoderClose(nullptr));
    TH264GpuOutput tOut = {};
    // The input is null as well, yet the answer names the decoder: the handle is the first thing
    // checked.
    EXPECT_EQ(H264_ERR_NULL_DECODER, H264GPUDecoderProcess(nullptr, nullptr, &tOut));
}

TEST_F(H264GpuDecoder, ClipsDecodeToFfmpegsPictures)
{
    for (const TClip &c : kClips) {
        SCOPED_TRACE(c.szName);
        const TMadeClip m = MakeClip(c);
        ASSERT_EQ(0, Open(c.dwWidth, c.dwHeight));
        ExpectFfmpegsPictures(m, DecodeAll(c, m));
        EXPECT_EQ(0, H264GPUDecoderClose(m_h));
        // Keeps TearDown from closing the last clip's handle again.
        m_h = nullptr;
    }
}

TEST_F(H264GpuDecoder, ExtensionListIsRead)
{
    const TClip &c = kClips[0];
    const TMadeClip m = MakeClip(c);
    // An extension of another type stands first in the list, so the open has to look at the types
    // and cannot simply take the first entry.
    TH264GpuOutputExt tOther = {H264GPU_EXT_OUTPUT, 0};
    void *apExt[2] = {&tOther, &m_tExt};
    TH264GpuExtList tList = {H264GPU_EXT_LIST, 2, apExt};
    ASSERT_EQ(0, Open(c.dwWidth, c.dwHeight, &tList));
    ExpectFfmpegsPictures(m, DecodeAll(c, m));
}

// Which of the driver's GUIDs opens a decoder.
struct TGuidCase {
    const char *szName;
    std::vector<TRdxGuid> atGuid;
    bool bOpens;
};

TEST_F(H264GpuDecoder, DecoderGuidIsTakenAmongTheThreeAccepted)
{
    // A decoder GUID that is none of the three accepted ones.
    const TRdxGuid tOther = {0x1b81be64, 0xa0c7, 0x11d3, {0xb9, 0x84, 0x00, 0xc0, 0x4f, 0x2e, 0x73, 0xc5}};
    const TGuidCase at[] = {
        {"E only", {DXVA2_ModeH264_E}, true},
        {"other then F", {tOther, DXVA2_ModeH264_F}, true},
        {"third", {RDX_GUID_H264_VLD_ALT}, true},
        {"none accepted", {tOther}, false},
        {"empty", {}, false},
    };
    auto pfOffer = StandinEntry<PRdxStandinSetDecoderOffer>("RdxStandinSetDecoderOffer");
    ASSERT_NE(nullptr, pfOffer);
    DXVA2_ConfigPictureDecode tConfig = {};
    tConfig.guidConfigBitstreamEncryption = DXVA_NoEncrypt;
    // Raw mode 1 without encryption is a configuration the decoder accepts, which leaves the GUIDs
    // as the only thing that decides each case.
    tConfig.ConfigBitstreamRaw = 1;
    for (const TGuidCase &t : at) {
        SCOPED_TRACE(t.szName);
        ASSERT_EQ(0, pfOffer(t.atGuid.data(), static_cast<uint32_t>(t.atGuid.size()), &tConfig, 1));
        const int n = Open(96, 64);
        EXPECT_EQ(t.bOpens ? 0 : -1, n);
        // A failed open must also leave the handle null.
        EXPECT_EQ(t.bOpens, m_h != nullptr);
        if (m_h != nullptr) {
            H264GPUDecoderClose(m_h);
            m_h = nullptr;
        }
    }
}

// Everything made before a failing step is let go again (the leak checker
// sees the rest), and the next open works.
TEST_F(H264GpuDecoder, FailingOpenReleasesWhatItMade)
{
    auto pfFault = StandinEntry<PRdxStandinScriptFault>("RdxStandinScriptFault");
    ASSERT_NE(nullptr, pfFault);
    // Makes the next creation of surfaces fail, at a point where the open has already made other
    // things.
    ASSERT_EQ(0, pfFault(RDX_FAULT_CREATE_SURFACE, 1));
    EXPECT_EQ(-1, Open(96, 64));
    EXPECT_EQ(nullptr, m_h);
    pfFault(RDX_FAULT_CREATE_SURFACE, 0);
    // A width of 0 is answered with the same code as missing parameters.
    TH264GpuOpenParam tBad = {3, 0, 0, 64, &m_tExt};
    EXPECT_EQ(H264GPU_ERR_NULL_PARAMS, H264GPUDecoderOpen(&m_h, &tBad));
    EXPECT_EQ(nullptr, m_h);
    // Shows that the failures left nothing in the way. TearDown closes this decoder.
    EXPECT_EQ(0, Open(96, 64));
}

TEST(H264GpuConfig, ScoreIsBitstreamRawPlus16WithoutEncryption)
{
    // Builds a configuration with the two fields that count towards the score: the raw mode, and
    // 16 more when the encryption GUID is DXVA_NoEncrypt.
    auto Config = [](uint32_t dwRaw, bool bPlain) {
        DXVA2_ConfigPictureDecode t = {};
        t.ConfigBitstreamRaw = dwRaw;
        if (bPlain) {
            t.guidConfigBitstreamEncryption = DXVA_NoEncrypt;
        }
        return t;
    };
    // Worked scores: plain 2 gives 18, plain 1 gives 17 and encrypted 2 just 2, so plain 1 beats
    // encrypted 2. On a tie the earlier index stays. Plain 3 would make 19 but is passed over, as
    // raw modes other than 1 and 2 do not qualify, and -1 means that none did.
    struct {
        const char *szName;
        std::vector<DXVA2_ConfigPictureDecode> at;
        int nBest;
    } const at[] = {
        {"2 beats 1 (18 against 17)", {Config(1, true), Config(2, true)}, 1},
        {"plain 1 beats encrypted 2", {Config(2, false), Config(1, true)}, 1},
        {"first of equal scores", {Config(1, true), Config(1, true)}, 0},
        {"only 1 and 2 count", {Config(0, true), Config(3, true)}, -1},
        {"none", {}, -1},
    };
    for (const auto &t : at) {
        EXPECT_EQ(t.nBest, H264GpuBestConfig(t.at.data(), static_cast<uint32_t>(t.at.size()))) << t.szName;
    }
}

TEST_F(H264GpuDecoder, BusyDeviceIsRetriedFiftyTimes)
{
    const TClip &c = kClips[0];
    const TMadeClip m = MakeClip(c);
    auto pfFault = StandinEntry<PRdxStandinScriptFault>("RdxStandinScriptFault");
    ASSERT_NE(nullptr, pfFault);
    // These are the two sides of the limit. After 50 pending answers the 51st attempt, which is
    // the fiftieth retry, goes through. With 51 that last attempt is pending too, and the call
    // gives up with -1.
    for (int nPending : {50, 51}) {
        SCOPED_TRACE(nPending);
        ASSERT_EQ(0, Open(c.dwWidth, c.dwHeight));
        ASSERT_EQ(0, pfFault(RDX_FAULT_DECODE_PENDING, nPending));
        TH264GpuInput tIn = {m.aAu[0].data(), static_cast<uint32_t>(m.aAu[0].size()), {}};
        TH264GpuOutput tOut = {};
        const int n = H264GPUDecoderProcess(m_h, &tIn, &tOut);
        if (nPending == 50) {
            // Either result means the device took the picture. Whether it comes out at once
            // depends on reordering.
            EXPECT_TRUE(n == 0 || n == 1) << n;
        } else {
            EXPECT_EQ(-1, n);
        }
        // Clears what may be left of the script, so that the next round starts with a device that
        // answers.
        pfFault(RDX_FAULT_DECODE_PENDING, 0);
        EXPECT_EQ(0, H264GPUDecoderClose(m_h));
        m_h = nullptr;
    }
}
// The back buffer of the device for a window where it stands, on the test
// server's 3200 x 1200 screen cut into two monitors.
struct TBackCase {
    // The window's place is given in screen coordinates. The right monitor starts where the left
    // one ends, at x = nPrimaryW.
    const char *szName;
    int nPrimaryW, nPrimaryH;  // the left monitor, at the origin
    int nOtherW, nOtherH;      // right of it
    int x, y, w, h;            // the window
    uint32_t dwBackW, dwBackH;
};

TEST_F(H264GpuDecoder, BackBufferCoversTheWindowsMonitor)
{
    // A window lying on one monitor gets that monitor's size: x = 2000 is past 1920, hence 1280 x
    // 1024. One of 2000 pixels, wider than its 1920 monitor, gets the whole 3200 x 1200 screen. A
    // window on neither gets the screen's height and the wider of the primary and the rest: at y =
    // 1100, below both, 1920 against 1280 gives 1920; beside a 1024 primary the rest is 3200 -
    // 1024 = 2176.
    const TBackCase at[] = {
        {"on the primary", 1920, 1080, 1280, 1024, 100, 100, 320, 240, 1920, 1080},
        {"on the other", 1920, 1080, 1280, 1024, 2000, 100, 320, 240, 1280, 1024},
        {"wider than its monitor", 1920, 1080, 1280, 1024, 0, 0, 2000, 500, 3200, 1200},
        {"on none, primary the wider part", 1920, 1080, 1280, 1024, 100, 1100, 320, 80, 1920, 1200},
        {"on none, the rest the wider part", 1024, 768, 2176, 1200, 100, 900, 320, 80, 2176, 1200},
    };
    for (const TBackCase &t : at) {
        SCOPED_TRACE(t.szName);
        ASSERT_TRUE(SetTestMonitors(m_pDisplay, {{t.nPrimaryW, t.nPrimaryH}, {t.nOtherW, t.nOtherH}}));
        XMoveResizeWindow(m_pDisplay, m_hWnd, t.x, t.y, static_cast<unsigned>(t.w), static_cast<unsigned>(t.h));
        // The open reads the window's place from the server, so the move has to have arrived there
        // first.
        XSync(m_pDisplay, False);
        ASSERT_EQ(0, Open(96, 64));
        IRdxSurface9 *pBack = nullptr;
        auto *pDevice = static_cast<IRdxDevice9Ex *>(H264GPUDecoderDevice(m_h));
        ASSERT_EQ(0, pDevice->GetBackBuffer(0, 0, 0, &pBack));
        TRdxSurfaceDesc d;
        ASSERT_EQ(0, pBack->GetDesc(&d));
        // GetBackBuffer adds a reference, which has to be given back before the device is closed.
        pBack->Release();
        EXPECT_EQ(t.dwBackW, d.dwWidth);
        EXPECT_EQ(t.dwBackH, d.dwHeight);
        EXPECT_EQ(0, H264GPUDecoderClose(m_h));
        m_h = nullptr;
    }
    // The monitor layout is kept by the server and would otherwise still be there for later tests.
    ClearTestMonitors(m_pDisplay);
}

// A window that cannot be read leaves nothing to size the back buffer for.
TEST_F(H264GpuDecoder, OpenNeedsAWindowItCanRead)
{
    const Window hGone = XCreateSimpleWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), 0, 0, 64, 64, 0, 0, 0);
    XDestroyWindow(m_pDisplay, hGone);
    // Makes sure that the destruction has reached the server, so the id names no window when the
    // decoder asks about it.
    XSync(m_pDisplay, False);
    // Not an X window, but the decoder can read a size from it, so the open is expected to work.
    const TPortWnd hMem = PortMemSurfaceCreate(640, 360);
    const struct {
        const char *szName;
        uintptr_t hWnd;
        int nResult;
    } at[] = {
        {"none", 0, H264GPU_ERR_WINDOW},
        {"destroyed", hGone, H264GPU_ERR_WINDOW},
        {"memory surface", hMem, 0},
    };
    for (const auto &t : at) {
        SCOPED_TRACE(t.szName);
        TH264GpuOpenExt tExt = {H264GPU_EXT_OPEN, t.hWnd, 0, 1, 0};
        EXPECT_EQ(t.nResult, Open(96, 64, &tExt));
        EXPECT_EQ(t.nResult == 0, m_h != nullptr);
        if (m_h != nullptr) {
            EXPECT_EQ(0, H264GPUDecoderClose(m_h));
            m_h = nullptr;
        }
    }
    // Without any extension there is no window either.
    EXPECT_EQ(H264GPU_ERR_WINDOW, Open(96, 64, nullptr));
    // Comes after the decoder made for the surface has been closed.
    PortMemSurfaceDestroy(hMem);
}

// The video service and the surfaces each come through a handle of their
// own, closed once they are had; the decoder keeps one until it closes.
TEST_F(H264GpuDecoder, HandlesForServiceAndSurfacesAreClosedAfterUse)
{
    auto pfHandles = StandinEntry<PRdxStandinDeviceHandles>("RdxStandinDeviceHandles");
    ASSERT_NE(nullptr, pfHandles);
    int nOpen0 = 0;
    int nOpened0 = 0;
    // The first number is of handles open now, the second of handles opened so far. SetUp may
    // already have opened a decoder, so the checks compare differences from these values.
    ASSERT_EQ(0, pfHandles(&nOpen0, &nOpened0));
    ASSERT_EQ(0, Open(96, 64));
    int nOpen = 0;
    int nOpened = 0;
    ASSERT_EQ(0, pfHandles(&nOpen, &nOpened));
    EXPECT_EQ(nOpen0 + 1, nOpen);
    // Three opened: one for the service, one for the surfaces and one that the decoder keeps. Only
    // the last is still open, which is the + 1 above.
    EXPECT_EQ(nOpened0 + 3, nOpened);
    EXPECT_EQ(0, H264GPUDecoderClose(m_h));
    m_h = nullptr;
    ASSERT_EQ(0, pfHandles(&nOpen, &nOpened));
    EXPECT_EQ(nOpen0, nOpen);
}

// With read-back on, every picture comes out in system memory as the whole
// rounded-up NV12 picture; every hundredth copy logs the average cost.
TEST_F(H264GpuDecoder, ReadBackHandsOutEachPictureInSystemMemory)
{
    const TClip &c = kClips[4];  // 112 x 72: rows beyond the picture
    const TMadeClip m = MakeClip(c);
    // For this clip 112 stays 112 and 72 becomes 80, so luma takes 112 x 80 = 8960 bytes and
    // chroma begins right after it.
    const uint32_t w16 = (c.dwWidth + 15) & ~15u;
    const uint32_t h16 = (c.dwHeight + 15) & ~15u;
    std::vector<std::string> asLines;
    {
        COutputOrder tLog;
        RdxConfigLog(RDX_LOG_CONSOLE, 15, nullptr, 5120, 32);
        // The last field is 1 here: read-back on.
        TH264GpuOpenExt tExt = {H264GPU_EXT_OPEN, m_hWnd, 0, 1, 1};
        const int nOpen = Open(c.dwWidth, c.dwHeight, &tExt);
        std::vector<std::string> as;
        int nCopies = 0;
        // The clip again and again, each pass a stream anew, until a hundred copies.
        for (int nPass = 0; nOpen == 0 && nCopies < 100 && nPass < 20; ++nPass) {
            for (const std::vector<uint8_t> &au : m.aAu) {
                TH264GpuInput tIn = {au.data(), static_cast<uint32_t>(au.size()), {}};
                TH264GpuOutputExt tOutExt = {H264GPU_EXT_OUTPUT, -1};
                TH264GpuOutput tOut = {0, 0, 0, &tOutExt, nullptr};
                const int n = H264GPUDecoderProcess(m_h, &tIn, &tOut);
                ASSERT_TRUE(n == 0 || n == 1) << n;
                if (n != 0) {
                    EXPECT_EQ(nullptr, tOut.pbyPicture);
                    continue;
                }
                ++nCopies;
                ASSERT_NE(nullptr, tOut.pbyPicture);
                // Only the first pass is compared. Later ones may begin with pictures held over
                // from the pass before and would no longer line up with ffmpeg's list.
                if (nPass == 0) {
                    std::vector<uint8_t> aby(c.dwWidth * c.dwHeight * 3 / 2);
                    uint8_t *pbyY = aby.data();
                    // The source has the rounded size, both as pitch and as start of the chroma,
                    // while the target has the clip's. The eight rows below the picture are left
                    // behind.
                    libyuv::NV12ToI420(tOut.pbyPicture, static_cast<int>(w16), tOut.pbyPicture + w16 * h16,
                                       static_cast<int>(w16), pbyY, static_cast<int>(c.dwWidth),
                                       pbyY + c.dwWidth * c.dwHeight, static_cast<int>(c.dwWidth / 2),
                                       pbyY + c.dwWidth * c.dwHeight * 5 / 4, static_cast<int>(c.dwWidth / 2),
                                       static_cast<int>(c.dwWidth), static_cast<int>(c.dwHeight));
                    as.push_back(Md5(aby));
                }
            }
        }
        // Logging is switched off before the checks, so that a failing one cannot leave it on.
        RdxUnConfigLog();
        ASSERT_EQ(0, nOpen);
        ExpectFfmpegsPictures(m, as);
        EXPECT_GE(nCopies, 100);
        // Copied out because the capture ends with this block.
        asLines = tLog.m_tLines;
    }
    int nCostLines = 0;
    bool bDeviceLine = false;
    for (const std::string &s : asLines) {
        // The comparison adds 1 or 0, so this counts the lines holding both texts.
        nCostLines += s.find("[error] ") != std::string::npos && s.find("copy image average cost:") != std::string::npos;
        bDeviceLine = bDeviceLine || (s.find("[warn] ") != std::string::npos &&
                                      s.find("Using D3D9Ex device") != std::string::npos);
    }
    // The last pass starts with at most 99 copies and adds at most 20, so the total stays within
    // 119. The hundredth is reached once and the two hundredth never.
    EXPECT_EQ(1, nCostLines);
    EXPECT_TRUE(bDeviceLine);

    // Read-back off: the picture stays in its surface only.
    EXPECT_EQ(0, H264GPUDecoderClose(m_h));
    m_h = nullptr;
    ASSERT_EQ(0, Open(c.dwWidth, c.dwHeight));
    bool bOut = false;
    for (size_t i = 0; i < m.aAu.size() && !bOut; ++i) {
        TH264GpuInput tIn = {m.aAu[i].data(), static_cast<uint32_t>(m.aAu[i].size()), {}};
        TH264GpuOutputExt tOutExt = {H264GPU_EXT_OUTPUT, -1};
        TH264GpuOutput tOut = {0, 0, 0, &tOutExt, nullptr};
        bOut = H264GPUDecoderProcess(m_h, &tIn, &tOut) == 0;
        EXPECT_EQ(nullptr, tOut.pbyPicture);
    }
    // Shows that a picture did come out, so the null pointers checked in the loop were not merely
    // those of calls without one.
    EXPECT_TRUE(bOut);
}
}  // namespace

#include <fstream>
#include <memory>

#include "rdxrawdata.h"
#include "video/codec/dxva2codec.h"

namespace {
// The codec as the factory makes it for kind 1 on an NVIDIA adapter.
class Dxva2CodecOnNvidia : public H264GpuDecoder {
protected:
    // Writes a list with one NVIDIA adapter, points the environment at it and only then asks the
    // factory for a codec, as the choice depends on the adapter. The codec is then given the
    // window that the device is made for.
    void SetUp() override
    {
        H264GpuDecoder::SetUp();
        char ach[] = "/tmp/rdxadapters.XXXXXX";
        const int fd = mkstemp(ach);
        ASSERT_GE(fd, 0);
        // mkstemp is used just for a unique name; the file is written by name through the stream
        // below.
        close(fd);
        m_sFile = ach;
        std::ofstream(m_sFile) << "PCI\\VEN_10DE&DEV_1C82|card0|NVIDIA GeForce GTX 1050 Ti|5\n";
        setenv("RDX_DISPLAY_DEVICES_FILE", m_sFile.c_str(), 1);
        CVxBaseCodec *p = nullptr;
        ASSERT_EQ(0, CreateVideoCodec(3, VX_CODEC_HW, &p));
        // Owned from here on, so a failing check below does not leak the codec.
        m_pCodec.reset(p);
        ASSERT_NE(nullptr, dynamic_cast<Dxva2Codec *>(p));
        ASSERT_EQ(0, ShowIn(p, m_hWnd));
    }
    static int ShowIn(CVxBaseCodec *p, Window hWnd)
    {
        int32_t anModu[VX_MODU_COUNT] = {};
        TVxCodecOpenParam t = {0, reinterpret_cast<void *>(hWnd), 0, anModu, 0};
        return p->SetParam(0, &t);
    }
    void TearDown() override
    {
        // The codec goes first, while the window it shows in still exists.
        m_pCodec.reset();
        unsetenv("RDX_DISPLAY_DEVICES_FILE");
        unlink(m_sFile.c_str());
        H264GpuDecoder::TearDown();
    }
    int Feed(const std::vector<uint8_t> &au, uint32_t dwId, uint32_t w, uint32_t h, uint8_t byMedia = RDX_MEDIA_H264)
    {
        return Feed(m_pCodec.get(), au, dwId, w, h, byMedia);
    }
    // Wraps one access unit as a raw frame for whichever codec is given, which lets a test feed
    // one besides m_pCodec. Times go up by 40 for each frame number, matching 25 pictures a
    // second.
    static int Feed(CVxBaseCodec *pCodec, const std::vector<uint8_t> &au, uint32_t dwId, uint32_t w, uint32_t h,
                    uint8_t byMedia = RDX_MEDIA_H264)
    {
        tagRawData t = {};
        // The frame structure has no const pointer, hence the cast.
        t.pData = const_cast<uint8_t *>(au.data());
        t.dwDataSize = static_cast<uint32_t>(au.size());
        t.byMediaType = byMedia;
        t.dwFrameID = dwId;
        t.dwTimeStamp = dwId * 40;
        t.byFrameRate = 25;
        t.wWidth = static_cast<uint16_t>(w);
        t.wHeight = static_cast<uint16_t>(h);
        return pCodec->VideoDecodeProcess(&t, 0);
    }
    std::string m_sFile;
    std::unique_ptr<CVxBaseCodec> m_pCodec;
};

TEST_F(Dxva2CodecOnNvidia, EveryPictureLookedAtSnapshotsToFfmpegsPicture)
{
    const TClip &c = kClips[1];
    const TMadeClip m = MakeClip(c);
    std::vector<uint8_t> aby(c.dwWidth * c.dwHeight * 3 / 2);
    __tVXFrameInfo tShot = {};
    tShot.pData = aby.data();
    // A snapshot is of the picture last looked at, and so far there is none.
    EXPECT_EQ(VX_CODEC_NO_PICTURE, m_pCodec->GetOutputFrame(VX_OUT_SNAPSHOT, &tShot));
    std::vector<std::string> as;
    std::vector<int> anIds;
    for (size_t i = 0; i < m.aAu.size(); ++i) {
        ASSERT_EQ(0, Feed(m.aAu[i], static_cast<uint32_t>(i + 1), c.dwWidth, c.dwHeight)) << i;
        __tVXFrameInfo t = {};
        // Peeking leaves the picture with the codec; VX_OUT_TAKE further down removes it. Without
        // that the next Feed would be refused with VX_CODEC_PICTURE_WAITING.
        if (m_pCodec->GetOutputFrame(VX_OUT_PEEK, &t) != 0) {
            continue;
        }
        EXPECT_EQ(uint32_t{RDX_DATA_SURFACE}, t.dwDataKind);
        EXPECT_EQ(uint32_t{RDX_PIC_NV12}, t.dwPicFormat);
        EXPECT_EQ(c.dwWidth, t.wWidth);
        const TVxSurfaceRecord *pRec = reinterpret_cast<const TVxSurfaceRecord *>(t.pData);
        ASSERT_NE(nullptr, pRec->pSurface);
        EXPECT_EQ(static_cast<int32_t>(c.dwHeight), pRec->pDesc->nBottom);
        tShot.dwDataLen = 0;
        ASSERT_EQ(0, m_pCodec->GetOutputFrame(VX_OUT_SNAPSHOT, &tShot));
        EXPECT_EQ(uint32_t{RDX_PIC_I420}, tShot.dwPicFormat);
        // The digest is taken right away, because every snapshot is written into the same buffer.
        as.push_back(Md5(aby));
        anIds.push_back(t.nFrameID);
        __tVXFrameInfo tTaken = {};
        EXPECT_EQ(0, m_pCodec->GetOutputFrame(VX_OUT_TAKE, &tTaken));
        EXPECT_EQ(t.nFrameID, tTaken.nFrameID);
    }
    ExpectFfmpegsPictures(m, as);
    // Each picture carries the frame fed when it came out.
    for (size_t i = 1; i < anIds.size(); ++i) {
        EXPECT_GT(anIds[i], anIds[i - 1]);
    }
}

TEST_F(Dxva2CodecOnNvidia, PendingPictureHoldsTheNextFrameAndFlushHandsItOut)
{
    const TClip &c = kClips[0];
    const TMadeClip m = MakeClip(c);
    size_t i = 0;
    // Feeds until a picture is ready and leaves it untaken. The break skips the increment, so i is
    // the index of the access unit that brought the picture out.
    while (i < m.aAu.size() && Feed(m.aAu[i], static_cast<uint32_t>(i + 1), c.dwWidth, c.dwHeight) == 0) {
        __tVXFrameInfo t = {};
        if (m_pCodec->GetOutputFrame(VX_OUT_PEEK, &t) == 0) {
            break;
        }
        ++i;
    }
    // The next step needs one more access unit to feed.
    ASSERT_LT(i + 1, m.aAu.size());
    EXPECT_EQ(VX_CODEC_PICTURE_WAITING, Feed(m.aAu[i + 1], static_cast<uint32_t>(i + 2), c.dwWidth, c.dwHeight));
    __tVXFrameInfo t = {};
    EXPECT_EQ(0, m_pCodec->GetOutputFrame(VX_OUT_FLUSH, &t));
    // The picture has the number of the frame that brought it out, not of the refused one. If the
    // first access unit does so, i is 0: the picture has number 1 and the refused frame was number
    // 2.
    EXPECT_EQ(static_cast<int32_t>(i + 1), t.nFrameID);
    // Nothing held and no drain: the flush finds nothing, and a snapshot has nothing looked at.
    EXPECT_EQ(VX_CODEC_NO_PICTURE, m_pCodec->GetOutputFrame(VX_OUT_FLUSH, &t));
    std::vector<uint8_t> aby(c.dwWidth * c.dwHeight * 3 / 2);
    __tVXFrameInfo tShot = {};
    tShot.pData = aby.data();
    EXPECT_EQ(VX_CODEC_NO_PICTURE, m_pCodec->GetOutputFrame(VX_OUT_SNAPSHOT, &tShot));
    tagRawData tDrain = {};
    tDrain.byFrameType = RDX_FRAME_DRAIN;
    // A drain frame carries no data, and this codec answers that it has no picture.
    EXPECT_EQ(VX_CODEC_NO_PICTURE, m_pCodec->VideoDecodeProcess(&tDrain, 0));
}

TEST_F(Dxva2CodecOnNvidia, WhatTheAcceleratorCannotTakeGives1106)
{
    const TClip &c = kClips[0];
    const TMadeClip m = MakeClip(c);
    // Another format: the stream goes on in software.
    EXPECT_EQ(VX_CODEC_HW_FAILED, Feed(m.aAu[0], 1, c.dwWidth, c.dwHeight, RDX_MEDIA_MPEG4));
    // No window to make the device for.
    CVxBaseCodec *p = nullptr;
    ASSERT_EQ(0, CreateVideoCodec(3, VX_CODEC_HW, &p));
    std::unique_ptr<CVxBaseCodec> pNoWindow(p);
    // ShowIn was not called for this codec, so it has no window when the first frame arrives.
    EXPECT_EQ(VX_CODEC_HW_FAILED, Feed(p, m.aAu[0], 1, c.dwWidth, c.dwHeight));
    // A driver without any of the three decoder GUIDs.
    auto pfOffer = StandinEntry<PRdxStandinSetDecoderOffer>("RdxStandinSetDecoderOffer");
    ASSERT_NE(nullptr, pfOffer);
    DXVA2_ConfigPictureDecode tConfig = {};
    tConfig.ConfigBitstreamRaw = 1;
    // The one GUID offered is not a decoder's, while raw mode 1 is a configuration that would do,
    // so the missing GUID is what makes the open fail.
    ASSERT_EQ(0, pfOffer(&DXVA_NoEncrypt, 1, &tConfig, 1));
    EXPECT_EQ(VX_CODEC_HW_FAILED, Feed(m.aAu[0], 1, c.dwWidth, c.dwHeight));
}
}  // namespace
