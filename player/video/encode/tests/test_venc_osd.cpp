// The encoder's OSD: the text repeated over a canvas of whole tiles, when the
// canvas is rebuilt, what the blend changes in an encoded picture, and the
// debug saves.
#include <sys/stat.h>

#include "core/api/rdxsettings.h"
#include "vencfixture.h"
#include "video/encode/vxsoftenc.h"

namespace {
// These tests run the OSD steps directly on a CVxBaseEnc or CVxSoftEnc and read the results from
// its fields. The encoder takes text settings, the change flag and save requests from the
// TVEncOwner it points to, so a test sets the owner first and then blends or encodes. TileOsd lays
// a text image out as a bitmap in m_pOsdBuf, OsdBlend rebuilds that bitmap when the rules ask for
// it and draws it into the planes, and VideoFrameWrite followed by Run does the same inside a real
// encode.
uint32_t Le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The owner is reset before each test because the tests and the encoder both write to it. Encoders
// keep a plain pointer to it, so it has to outlive them.
class VencOsd : public VencLibs {
protected:
    void SetUp() override
    {
        m_tOwner = TVEncOwner();
        m_tOwner.tOsd.dwSize = VX_OSD_MODECONFIG_SIZE;
        m_tOwner.tOsd.dwMode = VX_OSD_MODE_ENCODE;
        m_tOwner.tOsd.nEnable = 1;
        m_tOwner.tOsd.dwColor = 0xFFFFFF00u;
        m_tOwner.tOsd.nFontSize = 96;
        m_tOwner.tOsd.nLayer = 1;
        snprintf(m_tOwner.tOsd.szText, sizeof(m_tOwner.tOsd.szText), "%s", "CAM 7 OSD");
    }
    // A grey I420 picture blended with the encoder's OSD.
    static int Blend(CVxBaseEnc &tEnc, std::vector<uint8_t> &v, int nW, int nH)
    {
        // I420 needs one and a half bytes per pixel: 640x360 gives 345600. The refill on each call
        // removes the text of the blend before.
        v.assign(size_t(nW) * nH * 3 / 2, 100);
        uint8_t *pbyY = v.data();
        // The chroma planes go in ahead of luma. For 640x360 they start at 230400 and 288000, each
        // a quarter of the luma size.
        return tEnc.OsdBlend(pbyY + nW * nH, pbyY + nW * nH * 5 / 4, pbyY, nW, nH, VX_OSD_I420);
    }
    TVEncOwner m_tOwner;
};

TEST_F(VencOsd, TextIsRepeatedOverACanvasOfWholeTiles)
{
    const int nTw = 200, nTh = 40;
    std::vector<uint32_t> vText(size_t(nTw) * nTh);
    for (size_t i = 0; i < vText.size(); i++) {
        // Multiplying by an odd constant modulo 2^32 gives each of the 8000 pixels its own value,
        // so a tile shifted by even one pixel is noticed.
        vText[i] = uint32_t(i * 2654435761u);
    }
    TFont2BmpImage tText = {reinterpret_cast<unsigned char *>(vText.data()), nTw, nTh, nTw * nTh * 4, 4};
    struct TCase {
        int nW, nH, nCw, nCh;
    };
    // Sizes round up to whole 200x40 tiles: 1921 needs ten columns, 2000 wide, and 1081 needs 28
    // rows, 1120 high. Exact multiples stay as they are, and a 2x2 picture still gets one full
    // tile. One encoder serves the whole table, so the canvas has to shrink as well as grow.
    const TCase at[] = {{1920, 1080, 2000, 1080}, {1921, 1081, 2000, 1120}, {2001, 1080, 2200, 1080}, {200, 40, 200, 40}, {2, 2, 200, 40}};
    CVxBaseEnc tEnc;
    tEnc.m_ptOwner = &m_tOwner;
    for (const TCase &c : at) {
        SCOPED_TRACE(std::to_string(c.nW) + "x" + std::to_string(c.nH));
        ASSERT_EQ(0, tEnc.TileOsd(tText, c.nW, c.nH));
        EXPECT_EQ(c.nCw, tEnc.m_nOsdWidth);
        EXPECT_EQ(c.nCh, tEnc.m_nOsdHeight);
        // The bitmap file starts 16 bytes into the buffer. Code that reads m_pOsdBuf has to skip
        // them.
        const uint8_t *pbyBmp = tEnc.m_pOsdBuf + 16;
        EXPECT_EQ('B', pbyBmp[0]);
        EXPECT_EQ('M', pbyBmp[1]);
        const uint32_t uPixels = uint32_t(c.nCw) * uint32_t(c.nCh) * 4;
        // The BMP header fields in file order: file size, pixel offset, info header size, width,
        // height, then one plane and 32 bits per pixel packed in a single word. A 200x40 canvas
        // has 32000 pixel bytes and so a file size of 32054.
        const uint32_t auWant[] = {uPixels + 54, 54, 40, uint32_t(c.nCw), uint32_t(c.nCh), 1 | 32u << 16};
        const uint32_t auGot[] = {Le32(pbyBmp + 2), Le32(pbyBmp + 10), Le32(pbyBmp + 14), Le32(pbyBmp + 18),
                                  Le32(pbyBmp + 22), Le32(pbyBmp + 26)};
        EXPECT_EQ(std::vector<uint32_t>(auWant, auWant + 6), std::vector<uint32_t>(auGot, auGot + 6));
        const uint32_t *pu = reinterpret_cast<const uint32_t *>(pbyBmp + 54);
        size_t nWrong = 0;
        for (int y = 0; y < c.nCh; y++) {
            for (int x = 0; x < c.nCw; x++) {
                // Canvas pixel (205, 45) must equal text pixel (5, 5). Mismatches are counted, so
                // that a wrong canvas gives one failure instead of millions.
                nWrong += pu[size_t(y) * c.nCw + x] != vText[size_t(y % nTh) * nTw + x % nTw];
            }
        }
        EXPECT_EQ(0u, nWrong);
    }
}

// With nAutoSize 0 a canvas is kept while the picture still fits: built for 640, it serves 320,
// and only 800 or a changed configuration forces a new one. With nAutoSize 1 a different picture
// width in either direction rebuilds it.
TEST_F(VencOsd, CanvasIsRebuiltByTheAutoSizeRules)
{
    struct TStep {
        int nAutoSize, nW, nH;
        bool bChanged;
        int nBuiltW; /* the frame width the OSD was built for afterwards */
    };
    const TStep at[] = {
        {0, 640, 360, false, 640}, {0, 320, 180, false, 640}, {0, 640, 360, true, 640}, {0, 800, 450, false, 800},
        {1, 800, 450, false, 800}, {1, 320, 180, false, 320}, {1, 320, 180, false, 320}, {1, 640, 360, false, 640},
    };
    CVxBaseEnc tEnc;
    tEnc.m_ptOwner = &m_tOwner;
    std::vector<uint8_t> v;
    int nLastText = 0;
    for (size_t i = 0; i < sizeof(at) / sizeof(at[0]); i++) {
        const TStep &s = at[i];
        SCOPED_TRACE(i);
        m_tOwner.tOsd.nAutoSize = s.nAutoSize;
        m_tOwner.bOsdChanged = s.bChanged;
        // The third step asks for a rebuild at the width already recorded, 640. Without the -1 a
        // skipped rebuild would leave the same number behind and pass.
        tEnc.m_nOsdBuiltWidth = s.bChanged ? -1 : tEnc.m_nOsdBuiltWidth;  // shows the rebuild
        ASSERT_EQ(0, Blend(tEnc, v, s.nW, s.nH));
        EXPECT_EQ(0, m_tOwner.bOsdChanged);
        EXPECT_EQ(s.nBuiltW, tEnc.m_nOsdBuiltWidth);
        EXPECT_GE(tEnc.m_nOsdWidth, s.nW);
        EXPECT_GE(tEnc.m_nOsdHeight, s.nH);
        EXPECT_NE(std::vector<uint8_t>(v.size(), 100), v);  // the text is in the picture
        // Step 4 is the first with auto size, and its predecessor used a fixed size, so heights
        // are comparable from step 5 on. The text must not grow from 800 to 320 or at 320 again,
        // and must grow from 320 to 640.
        if (s.nAutoSize == 1 && i > 4) {
            // dpi follows the picture: the text grows with it
            EXPECT_EQ(s.nW > 320, tEnc.m_nTextHeight > nLastText);
        }
        nLastText = tEnc.m_nTextHeight;
    }
    // Too small a picture for a readable text: no bitmap, no blend.
    EXPECT_EQ(VX_ENC_OSD_EMPTY, Blend(tEnc, v, 160, 90));
    // The early return must leave the planes untouched, not half blended.
    EXPECT_EQ(std::vector<uint8_t>(v.size(), 100), v);
    // A disabled OSD is reported as success, unlike a text too small to draw, and again changes no
    // byte.
    m_tOwner.tOsd.nEnable = 0;
    ASSERT_EQ(0, Blend(tEnc, v, 640, 360));
    EXPECT_EQ(std::vector<uint8_t>(v.size(), 100), v);
}

// Two MJPEG encodes of one picture, with and without the text: every 16x16
// block that holds no text pixel decodes to the same bytes.
TEST_F(VencOsd, EncodedPictureDiffersOnlyUnderTheText)
{
    const int nW = 640, nH = 360;
    const size_t uPic = size_t(nW) * nH * 3 / 2;
    std::vector<uint8_t> vSrc = VeRead(Source(nW, nH, 1, "yuv420p"));
    ASSERT_EQ(uPic, vSrc.size());
    TVEncParam tParam = {};
    tParam.l32Fps = 25;
    tParam.l32BitRate = 1000;
    tParam.l32Width = nW;
    tParam.l32Height = nH;
    // MJPEG codes each picture by itself and without predicting pixels from neighbouring blocks,
    // so a change stays inside its own block. Prediction in H.264 would spread it.
    tParam.l32Type = VX_ENC_TYPE_MJPEG;
    std::vector<uint8_t> avJpeg[2];
    std::vector<uint8_t> vCanvas;
    for (int bOsd = 0; bOsd < 2; bOsd++) {
        // Each pass works on its own copy of the owner, so the first encodes without text and the
        // second with it, all else being equal.
        TVEncOwner tOwner = m_tOwner;
        tOwner.tOsd.nEnable = bOsd;
        // One small mark in a wide, tall tile leaves most blocks clear.
        snprintf(tOwner.tOsd.szText, sizeof(tOwner.tOsd.szText), "%s", "+            \n \n \n ");
        tOwner.tOsd.nFontSize = 48;
        CVxSoftEnc tEnc;
        tEnc.m_ptOwner = &tOwner;
        tEnc.SetCallBack([](TVEncOutFrame *pt, void *p) {
            static_cast<std::vector<uint8_t> *>(p)->assign(pt->pbyData, pt->pbyData + pt->u32Size);
        }, &avJpeg[bOsd]);
        TVEncFrame f = {vSrc.data(), uint32_t(uPic), nW, nH, 0, 0, 1, VX_PIX_I420, 0, 25};
        ASSERT_EQ(0, tEnc.VideoFrameWrite(&f, &tParam));
        ASSERT_EQ(0, tEnc.Run());
        if (bOsd) {
            // The canvas lives in the encoder, which is destroyed at the end of this pass, so the
            // 54 header bytes and the pixels are copied out now.
            vCanvas.assign(tEnc.m_pOsdBuf + 16, tEnc.m_pOsdBuf + 16 + 54 + size_t(tEnc.m_nOsdWidth) * tEnc.m_nOsdHeight * 4);
        }
    }
    // The text's pixels: where the OSD module changes a flat picture.
    std::vector<uint8_t> vFlat(uPic, 128);
    unsigned nPort = 0;
    ASSERT_EQ(0, VX_OSD_SetBackgroundSize(&nPort, nW, nH, VX_OSD_I420));
    // Sixteen bytes in front put the bitmap at the same offset it has in m_pOsdBuf. The calls
    // below step over them.
    vCanvas.insert(vCanvas.begin(), 16, 0);
    ASSERT_GE(VX_OSD_CreateRegionEx(nPort, vCanvas.data() + 16, int(vCanvas.size() - 16), 0, 0, 255), 0);
    TVEncFrame tFlat = {vFlat.data(), uint32_t(uPic), nW, nH, 0, 0, 0, VX_PIX_I420, 0, 0};
    // The blend is done in place, so vFlat becomes the mask: a sample that is no longer 128 was
    // touched by text.
    ASSERT_EQ(0, VX_OSD_ProcessEx(nPort, &tFlat, nullptr));
    VX_OSD_DestroyBackgroundSize(nPort);
    std::vector<uint8_t> avDec[2];
    for (int i = 0; i < 2; i++) {
        const std::string s = s_sDir + "/mask" + std::to_string(i) + ".jpg";
        VeWrite(s, avJpeg[i]);
        RunTool("ffmpeg -v error -y -i " + s + " -f rawvideo -pix_fmt yuvj420p " + s + ".yuv");
        avDec[i] = VeRead(s + ".yuv");
        ASSERT_EQ(uPic, avDec[i].size());
    }
    int nTextBlocks = 0, nDifferingText = 0, nDifferingClear = 0;
    const uint8_t *pbyU = vFlat.data() + nW * nH, *pbyV = pbyU + nW * nH / 4;
    // 360 lines make 22 full block rows and one of 8 lines, hence the rounding up and the std::min
    // below. 640 divides evenly into 40 columns.
    for (int by = 0; by < (nH + 15) / 16; by++) {
        for (int bx = 0; bx < nW / 16; bx++) {
            bool bText = false, bDiffer = false;
            for (int y = by * 16; y < std::min(nH, by * 16 + 16); y++) {
                for (int x = bx * 16; x < bx * 16 + 16; x++) {
                    // One chroma sample covers 2x2 pixels. Pixel (5, 3) has luma index 1925 and
                    // chroma index 322.
                    const size_t uY = size_t(y) * nW + x, uC = size_t(y / 2) * (nW / 2) + x / 2;
                    // Chroma counts too, since blending can shift colour where luma stays the
                    // same.
                    bText |= vFlat[uY] != 128 || pbyU[uC] != 128 || pbyV[uC] != 128;
                    bDiffer |= avDec[0][uY] != avDec[1][uY] || avDec[0][nW * nH + uC] != avDec[1][nW * nH + uC] ||
                               avDec[0][nW * nH * 5 / 4 + uC] != avDec[1][nW * nH * 5 / 4 + uC];
                }
            }
            nTextBlocks += bText;
            nDifferingText += bText && bDiffer;
            nDifferingClear += !bText && bDiffer;
        }
    }
    // These two bounds keep the mask meaningful: with no text blocks, or with more than 792 of
    // them, the check on clear blocks would prove little.
    EXPECT_GT(nTextBlocks, 20);
    EXPECT_LT(nTextBlocks, (nW / 16) * (nH / 16) * 9 / 10);
    EXPECT_EQ(0, nDifferingClear);
    // More than half is enough, as quantisation can swallow a faint change at the edge of a
    // letter.
    EXPECT_GT(nDifferingText, nTextBlocks / 2);
}

TEST_F(VencOsd, DebugSavesGoIntoTheDebugFolder)
{
    const std::string sDir = s_sDir + "/debug";
    RdxSetDebugDir(sDir.c_str());
    const int nW = 320, nH = 180;
    std::vector<uint8_t> vSrc = VeRead(Source(nW, nH, 1, "yuv420p"));
    TVEncParam tParam = {25, 0, 500, nW, nH, 0, 25, 66, 0, 0, VX_ENC_TYPE_H264, 0};
    CVxSoftEnc tEnc;
    tEnc.m_ptOwner = &m_tOwner;
    TVEncFrame f = {vSrc.data(), uint32_t(vSrc.size()), nW, nH, 0, 0, 1, VX_PIX_I420, 0, 25};
    // A save request is good for one use, and the step that serves it sets it back to zero.
    // VideoFrameWrite serves the input save; the text and blend saves are done by the time Run
    // returns, so they need a frame written before it.
    m_tOwner.nDebugSave = VX_ENC_SAVE_INPUT;
    ASSERT_EQ(0, tEnc.VideoFrameWrite(&f, &tParam));
    EXPECT_EQ(0, m_tOwner.nDebugSave);
    m_tOwner.nDebugSave = VX_ENC_SAVE_TEXT;
    ASSERT_EQ(0, tEnc.Run());
    EXPECT_EQ(0, m_tOwner.nDebugSave);
    m_tOwner.nDebugSave = VX_ENC_SAVE_BLEND;
    ASSERT_EQ(0, tEnc.VideoFrameWrite(&f, &tParam));
    ASSERT_EQ(0, tEnc.Run());
    EXPECT_EQ(0, m_tOwner.nDebugSave);
    // The input dump is the picture before any text is blended in.
    EXPECT_EQ(vSrc, VeRead(sDir + "/ve-soft-trans-320x180.i420"));
    const std::string sText = sDir + "/ve-osdex.bmp", sBlend = sDir + "/ve-osdexbland.bmp";
    // The text bitmap has the size of one text image, the blend bitmap that of the whole tiled
    // canvas.
    EXPECT_EQ(std::to_string(tEnc.m_nTextWidth) + "," + std::to_string(tEnc.m_nTextHeight) + "\n",
              RunTool("ffprobe -v error -show_entries stream=width,height -of csv=p=0 " + sText));
    EXPECT_EQ(std::to_string(tEnc.m_nOsdWidth) + "," + std::to_string(tEnc.m_nOsdHeight) + "\n",
              RunTool("ffprobe -v error -show_entries stream=width,height -of csv=p=0 " + sBlend));
    for (const std::string &s : {sText, sBlend}) {
        struct stat st = {};
        ASSERT_EQ(0, stat(s.c_str(), &st)) << s;
        // The mask drops the file type bits of st_mode. Only the owner may read or write the saved
        // pictures.
        EXPECT_EQ(0600u, st.st_mode & 0777u) << s;
    }
    // The folder is a process-wide setting, so it is cleared for the tests that follow.
    RdxSetDebugDir(nullptr);
}
}  // namespace
