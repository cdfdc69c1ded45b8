// The OpenGL renderer's texture path on Mesa's software device under Xvfb:
// colour adjustment against a numpy reference (colour_reference.py), the
// quad geometry from its vertex data, switching between the paths, and the
// GPU OSD. Screenshots stay in the build's test-artefacts folder.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdio.h>
#include <unistd.h>

#include <sstream>

#include "core/api/rdxsettings.h"
#include "renderfixture.h"
#include "standinvideo.h"
#include "video/render/colorprograms.h"
#include "video/render/d3dshowrect.h"
#include "x11fixture.h"

using namespace rendertest;

namespace {

// Starts the renderer library before a test and cleans it up afterwards; the window, the region
// and the renderer are made in between. They are locals of the test body and are gone before
// TearDown runs, which keeps the clean-up behind the last renderer.
class GlTexRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Mesa's driver stays loaded to the end, so that the leak checker
        // still sees the memory its globals hold.
        for (const char *szLib : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
            dlopen(szLib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
        }
        ASSERT_TRUE(VPD3DStartup());
    }
    void TearDown() override { VPD3DCleanup(); }
};

// Suites by theme, so that ctest runs them side by side.
class GlColour : public GlTexRender {};
class GlGeometry : public GlTexRender {};
class GlPathSwitch : public GlTexRender {};
class GlGpuOsd : public GlTexRender {};

std::string RgbText(TRgb c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// Bars of flat YUV colours, 32 pixels wide each, in a 256 x 64 I420 frame.
struct TYuv {
    int y, u, v;
};
const TYuv kBars[8] = {{200, 100, 180}, {120, 60, 200}, {60, 200, 90}, {235, 128, 128},
                       {30, 140, 110},  {150, 180, 60}, {90, 90, 90},  {180, 160, 140}};
const int kBarW = 32;
const int kPatW = 256;
const int kPatH = 64;

TFrame BarsFrame()
{
    // The planes lie one after the other: 256 x 64 = 16384 bytes of Y, then 4096 of U and 4096 of
    // V. A chroma column x covers the luma columns 2x and 2x + 1, so x * 2 / 32 picks the bar:
    // column 15 still belongs to bar 0 and column 16 starts bar 1. The bar width is even, so no
    // chroma sample spans two bars.
    TFrame t(RDX_PIC_I420, kPatW, kPatH, kPatW * kPatH * 3 / 2);
    uint8_t *pY = t.vData.data();
    uint8_t *pU = pY + kPatW * kPatH;
    uint8_t *pV = pU + kPatW * kPatH / 4;
    for (int y = 0; y < kPatH; ++y) {
        for (int x = 0; x < kPatW; ++x) {
            pY[y * kPatW + x] = static_cast<uint8_t>(kBars[x / kBarW].y);
        }
    }
    for (int y = 0; y < kPatH / 2; ++y) {
        for (int x = 0; x < kPatW / 2; ++x) {
            pU[y * kPatW / 2 + x] = static_cast<uint8_t>(kBars[x * 2 / kBarW].u);
            pV[y * kPatW / 2 + x] = static_cast<uint8_t>(kBars[x * 2 / kBarW].v);
        }
    }
    return t;
}

// The numpy reference's colours of the bars under the settings.
std::vector<TRgb> Reference(int nBright, int nContrast, int nSaturation, int nHue)
{
    // Runs the script with the four settings and the eight YUV triples as arguments and reads one
    // triple of numbers per bar from its output. The function returns a value, so it cannot use
    // the ASSERT macros; a failure is recorded, and the caller's check for eight colours stops the
    // test before it indexes a short vector.
    std::string strCmd = "/usr/bin/python3 '" + SourcePath("player/video/render/tests/colour_reference.py") + "' " +
                         std::to_string(nBright) + " " + std::to_string(nContrast) + " " +
                         std::to_string(nSaturation) + " " + std::to_string(nHue) + " yuv";
    for (const TYuv &t : kBars) {
        strCmd += " " + std::to_string(t.y) + "," + std::to_string(t.u) + "," + std::to_string(t.v);
    }
    std::vector<TRgb> v;
    FILE *pPipe = popen(strCmd.c_str(), "r");
    if (pPipe == nullptr) {
        ADD_FAILURE() << strCmd;
        return v;
    }
    double r = 0;
    double g = 0;
    double b = 0;
    while (fscanf(pPipe, "%lf %lf %lf", &r, &g, &b) == 3) {
        v.push_back(TRgb{static_cast<int>(r + 0.5), static_cast<int>(g + 0.5), static_cast<int>(b + 0.5)});
    }
    EXPECT_EQ(0, pclose(pPipe)) << strCmd;
    EXPECT_EQ(8u, v.size()) << strCmd;
    return v;
}

// One setting of the four colour controls, where 64 is neutral, with the turn of the picture in
// degrees. The name also selects the extra checks in the loop and names the screenshot, so
// renaming a case can switch its checks off.
struct TColourCase {
    const char *szName;
    int nBright, nContrast, nSaturation, nHue;
    int nRotation;
};

TEST_F(GlColour, BarsMatchTheReferenceWithinTwoLevels)
{
    // The order of the cases counts: the comparison after the loop reads entries 2 and 3 of vShown
    // as hue 0 and hue 128. A case without adjustment needs a rotation, since with neutral colour
    // and no turn the renderer takes the surface path and ShaderPath would be 0.
    const TColourCase aCases[] = {
        // Neutral colour on the texture path (turned half round): the picture as it is.
        {"neutral", 64, 64, 64, 64, 180},
        {"saturation0", 64, 64, 0, 64, 0},
        {"hue0", 64, 64, 64, 0, 0},
        {"hue128", 64, 64, 64, 128, 0},
        {"brightness0", 0, 64, 64, 64, 0},
        {"brightness128", 128, 64, 64, 64, 0},
        {"brightness40", 40, 64, 64, 64, 0},
        {"brightness100", 100, 64, 64, 64, 0},
        {"contrast0", 64, 0, 64, 64, 0},
        {"contrast110", 64, 110, 64, 64, 0},
        {"mixed", 90, 100, 40, 20, 0},
    };
    TFrame frame = BarsFrame();
    CTestWindow window(0, 0, kPatW, kPatH);
    ASSERT_TRUE(window.Ok());
    std::vector<std::vector<TRgb>> vShown;
    const std::vector<TRgb> vPlain = Reference(64, 64, 64, 64);
    ASSERT_EQ(8u, vPlain.size());
    for (const TColourCase &t : aCases) {
        TVPRegionParam region = MakeRegion();
        CD3DShowRect render(&region);
        ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, kPatW, kPatH, 1));
        ASSERT_EQ(0, render.SetColor(t.nBright, t.nContrast, t.nSaturation, t.nHue));
        ASSERT_EQ(0, render.SetRotateAngle(t.nRotation));
        ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0)) << t.szName;
        EXPECT_EQ(1, render.ShaderPath()) << t.szName;
        EXPECT_EQ(VX_TEX_YUV, render.TextureMode()) << t.szName;
        const TShot shot = Screenshot(window.Wnd(), std::string("gl_colour_") + t.szName, kPatW, kPatH);
        ASSERT_FALSE(shot.vRgb.empty());
        const std::vector<TRgb> vRef = Reference(t.nBright, t.nContrast, t.nSaturation, t.nHue);
        ASSERT_EQ(8u, vRef.size());
        std::vector<TRgb> vGot;
        for (int i = 0; i < 8; ++i) {
            // Half a turn reverses the bars on the screen, so bar i is looked for at place 7 - i:
            // bar 0 has its middle at x = 7 * 32 + 16 = 240. vGot stays in the order of kBars,
            // which lets the same index address the reference and the other cases.
            const int nBar = t.nRotation == 180 ? 7 - i : i;
            const TRgb got = shot.At(nBar * kBarW + kBarW / 2, kPatH / 2);
            vGot.push_back(got);
            EXPECT_TRUE(Near(got, vRef[i], 2)) << t.szName << " bar " << i << ": " << RgbText(got) << " want "
                                               << RgbText(vRef[i]);
        }
        vShown.push_back(vGot);
        // Properties the reference must show too, checked on the screen itself.
        const std::string strName = t.szName;
        for (int i = 0; i < 8; ++i) {
            const TRgb c = vGot[i];
            if (strName == "saturation0") {
                EXPECT_LE(std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}), 2) << "grey " << RgbText(c);
                // The weighted grey of the colour shown without adjustment,
                // where that colour is not clipped.
                const TRgb p = vPlain[i];
                if (std::min({p.r, p.g, p.b}) > 0 && std::max({p.r, p.g, p.b}) < 255) {
                    EXPECT_NEAR(0.3086 * p.r + 0.6094 * p.g + 0.082 * p.b, c.g, 2.5) << i << " " << RgbText(p);
                }
            } else if (strName == "brightness0" && kBars[i].y > 13) {
                EXPECT_TRUE(Near(c, TRgb{30, 30, 30}, 2)) << RgbText(c);
            } else if (strName == "brightness128") {
                EXPECT_TRUE(Near(c, TRgb{255, 255, 255}, 2)) << RgbText(c);
            } else if (strName == "contrast0") {
                EXPECT_TRUE(Near(c, TRgb{0, 0, 0}, 2)) << RgbText(c);
            }
        }
    }
    // Hue 0 and hue 128 both turn the hue half round.
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(Near(vShown[2][i], vShown[3][i], 2)) << i;
    }
}

TEST_F(GlColour, ProgramFormFollowsTheShadingLanguageVersion)
{
    // The three seam values lead to three outcomes: 0 gives the full program, 140 the minimal one,
    // and 120 no program, with InputFrame reporting the failed build. The seam is set before Init,
    // so it is in place when the first program is built.
    const struct {
        int nSeam;
        int nWant;
        int nForm;
    } aCases[] = {{0, VX_SR_OK, VX_GLSL_FULL}, {140, VX_SR_OK, VX_GLSL_MIN}, {120, VX_SR_BUILD_FAILED, 0}};
    TFrame frame = BarsFrame();
    CTestWindow window(0, 0, kPatW, kPatH);
    ASSERT_TRUE(window.Ok());
    for (const auto &t : aCases) {
        TVPRegionParam region = MakeRegion();
        CD3DShowRect render(&region);
        render.SetGlslSeam(t.nSeam);
        ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, kPatW, kPatH, 1));
        // Saturation 0 takes the frame through the texture path, which needs the colour program;
        // at neutral the surface path would draw it. A grey pixel then shows that the minimal form
        // adjusts the colour too.
        ASSERT_EQ(0, render.SetColor(64, 64, 0, 64));
        EXPECT_EQ(t.nWant, render.InputFrame(&frame.tInfo, 0)) << t.nSeam;
        EXPECT_EQ(t.nForm, render.HasColorProgram() ? render.ProgramForm() : 0) << t.nSeam;
        if (t.nWant == 0) {
            const TShot shot = Screenshot(window.Wnd(), "gl_form_" + std::to_string(t.nSeam), kPatW, kPatH);
            ASSERT_FALSE(shot.vRgb.empty());
            const TRgb c = shot.At(kBarW / 2, kPatH / 2);
            EXPECT_LE(std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}), 2) << RgbText(c);
        }
    }
}

// The corners of the video quad as its vertex buffer holds them, in corner
// order top-left, top-right, bottom-right, bottom-left.
std::vector<TVxQuadCorner> Corners(const CD3DShowRect &render)
{
    // Decodes the four vertices from their raw bytes: position at offset 0, colour at 16, the
    // first texture coordinates at 20. The stride tells the layouts apart, 44 bytes for YUV (176
    // in total) and 28 for RGB (112). The fields are copied out with memcpy, as the byte vector
    // holds no float objects to point at. With no usable data the result is an empty vector, which
    // the caller's size check catches.
    std::vector<TVxQuadCorner> v;
    const std::vector<uint8_t> &vBytes = render.VideoVertices();
    const int nStride = render.VideoVertexStride();
    if (nStride == 0 || vBytes.size() != static_cast<size_t>(nStride) * 4) {
        ADD_FAILURE() << "no vertex data";
        return v;
    }
    // The YUV quad is a fan (corner order); the RGB one a strip (TL, TR, BL, BR).
    const int anOrder[4] = {0, 1, nStride == 44 ? 2 : 3, nStride == 44 ? 3 : 2};
    for (int i : anOrder) {
        float af[4];
        memcpy(af, &vBytes[static_cast<size_t>(i) * nStride], sizeof(af));
        EXPECT_EQ(0.0f, af[2]);
        EXPECT_EQ(1.0f, af[3]);
        uint32_t dwColour = 0;
        memcpy(&dwColour, &vBytes[static_cast<size_t>(i) * nStride + 16], 4);
        EXPECT_EQ(0xffffffffu, dwColour);
        float afUv[2];
        memcpy(afUv, &vBytes[static_cast<size_t>(i) * nStride + 20], sizeof(afUv));
        v.push_back(TVxQuadCorner{af[0], af[1], afUv[0], afUv[1]});
    }
    return v;
}

struct TGeoCase {
    int nWidth, nHeight;
    TVPRect rcCrop;  // on a 1000 x 1000 frame; all 0: the whole picture
    int nRotation;
    TVxQuadCorner aWant[4];
};

TEST_F(GlGeometry, QuadFollowsCropAndRotation)
{
    // The quad is the whole picture, scaled so that the crop fills the window. In the second case
    // the crop takes half of each side, so the picture becomes 1000 / 0.5 = 2000 by 500 / 0.5 =
    // 1000 pixels; its left edge lies at -0.25 * 2000 = -500 and its top at -250. Each corner is
    // then moved by -0.5, giving -500.5 on the left and 2000 - 500.5 = 1499.5 on the right.
    const TGeoCase aCases[] = {
        {1280, 720, {0, 0, 0, 0}, 90,
         {{-0.5f, -0.5f, 1, 0}, {1279.5f, -0.5f, 1, 1}, {1279.5f, 719.5f, 0, 1}, {-0.5f, 719.5f, 0, 0}}},
        {1000, 500, {250, 250, 750, 750}, 0,
         {{-500.5f, -250.5f, 0, 0}, {1499.5f, -250.5f, 1, 0}, {1499.5f, 749.5f, 1, 1}, {-500.5f, 749.5f, 0, 1}}},
        {640, 360, {0, 0, 0, 0}, 180,
         {{-0.5f, -0.5f, 1, 1}, {639.5f, -0.5f, 0, 1}, {639.5f, 359.5f, 0, 0}, {-0.5f, 359.5f, 1, 0}}},
        {640, 360, {0, 0, 0, 0}, 270,
         {{-0.5f, -0.5f, 0, 1}, {639.5f, -0.5f, 0, 0}, {639.5f, 359.5f, 1, 0}, {-0.5f, 359.5f, 1, 1}}},
        // A crop turned a quarter: its height spans the width; right edge at the top.
        {400, 200, {0, 0, 500, 1000}, 90,
         {{-0.5f, -200.5f, 1, 0}, {399.5f, -200.5f, 1, 1}, {399.5f, 199.5f, 0, 1}, {-0.5f, 199.5f, 0, 0}}},
    };
    TFrame frame = I420Solid(1000, 1000, 128, 128, 128);
    for (const TGeoCase &t : aCases) {
        CTestWindow window(0, 0, t.nWidth, t.nHeight);
        ASSERT_TRUE(window.Ok());
        TVPRegionParam region = MakeRegion();
        // In the last case the quarter turn swaps the axes: the full crop height spans the 400
        // pixels across, and the crop's half width spans the 200 down, so the picture is 200 / 0.5
        // = 400 tall. Its right half, outside the crop, lies above the window, hence the top at
        // -200.5.
        region.rcSrcCap = t.rcCrop;
        CD3DShowRect render(&region);
        ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 1000, 1000, 1));
        ASSERT_EQ(0, render.SetRotateAngle(t.nRotation));
        // One step of saturation off neutral puts the case without a turn on the texture path too;
        // the surface path leaves no vertex data to read.
        ASSERT_EQ(0, render.SetColor(64, 64, 65, 64));
        ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
        EXPECT_EQ(44, render.VideoVertexStride());
        const std::vector<TVxQuadCorner> v = Corners(render);
        ASSERT_EQ(4u, v.size());
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(t.aWant[i].x, v[i].x) << t.nRotation << " corner " << i;
            EXPECT_FLOAT_EQ(t.aWant[i].y, v[i].y) << t.nRotation << " corner " << i;
            EXPECT_EQ(t.aWant[i].u, v[i].u) << t.nRotation << " corner " << i;
            EXPECT_EQ(t.aWant[i].v, v[i].v) << t.nRotation << " corner " << i;
        }
    }
}

TEST_F(GlGeometry, HundredthsAreTruncatedAtEachStep)
{
    // 1000 / (2/3) = 1500.00; the corner -1/3 x 1500.00 = -500.00 - 0.5.
    TVxQuadCorner a[4];
    ASSERT_TRUE(VxQuadGeometry(1000, 300, 1.0f / 3, 0.0f, 1.0f, 0.7f, 0, a));
    EXPECT_FLOAT_EQ(-500.5f, a[0].x);
    EXPECT_FLOAT_EQ(999.5f, a[1].x);
    EXPECT_FLOAT_EQ(428.07f, a[2].y);  // 300 / 0.7 = 428.5714 -> 428.57, less the half
    // A crop without width would divide by zero, so the geometry is refused with false.
    EXPECT_FALSE(VxQuadGeometry(1000, 300, 0.5f, 0.0f, 0.5f, 1.0f, 0, a));
}

// A frame of four quadrants: red top-left, green top-right, blue bottom-left,
// white bottom-right (I420 colours of limited-range BT.601).
TFrame Quadrants(int w, int h)
{
    // Fills the planes by quadrant index, 2 for the lower half plus 1 for the right half. Chroma
    // is written once for each 2 x 2 block, from its top-left pixel. The tests use 320 x 180,
    // where the halves, 160 and 90, are even, so no block mixes two colours.
    TFrame t(RDX_PIC_I420, w, h, static_cast<size_t>(w) * h * 3 / 2);
    const TYuv aq[4] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {235, 128, 128}};
    uint8_t *pY = t.vData.data();
    uint8_t *pU = pY + w * h;
    uint8_t *pV = pU + w * h / 4;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const TYuv &q = aq[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
            pY[y * w + x] = static_cast<uint8_t>(q.y);
            if (y % 2 == 0 && x % 2 == 0) {
                pU[(y / 2) * (w / 2) + x / 2] = static_cast<uint8_t>(q.u);
                pV[(y / 2) * (w / 2) + x / 2] = static_cast<uint8_t>(q.v);
            }
        }
    }
    return t;
}

// Which quadrant colour a pixel shows: 0 red, 1 green, 2 blue, 3 white.
int Quadrant(TRgb c)
{
    // White is tested first, because its three channels are about equal and the search for the
    // largest would take it for a primary. The coarse threshold leaves room for conversion and
    // scaling errors.
    if (c.r > 150 && c.g > 150 && c.b > 150) {
        return 3;
    }
    if (c.r >= c.g && c.r >= c.b) {
        return 0;
    }
    return c.g >= c.b ? 1 : 2;
}

TEST_F(GlGeometry, QuarterTurnShowsThePictureCounterClockwise)
{
    const int w = 320;
    const int h = 180;
    TFrame frame = Quadrants(w, h);
    // Screen quadrants (top-left, top-right, bottom-left, bottom-right) per rotation.
    const struct {
        int nRotation;
        int an[4];
    } aCases[] = {{90, {1, 3, 0, 2}}, {180, {3, 2, 1, 0}}, {270, {2, 0, 3, 1}}};
    // At 90 degrees the picture's top-right green comes to the screen's top left and its top-left
    // red to the bottom left, so the expected row is 1, 3, 0, 2. The window keeps its 320 x 180
    // size and the turned picture is stretched to fill it. The samples sit in the middle of the
    // screen quadrants, the first at (80, 45).
    for (const auto &t : aCases) {
        CTestWindow window(0, 0, w, h);
        ASSERT_TRUE(window.Ok());
        TVPRegionParam region = MakeRegion();
        CD3DShowRect render(&region);
        ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, w, h, 1));
        ASSERT_EQ(0, render.SetRotateAngle(t.nRotation));
        ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
        const TShot shot = Screenshot(window.Wnd(), "gl_rotate_" + std::to_string(t.nRotation), w, h);
        ASSERT_FALSE(shot.vRgb.empty());
        const int anX[4] = {w / 4, w * 3 / 4, w / 4, w * 3 / 4};
        const int anY[4] = {h / 4, h / 4, h * 3 / 4, h * 3 / 4};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(t.an[i], Quadrant(shot.At(anX[i], anY[i])))
                << t.nRotation << " screen quadrant " << i << ": " << RgbText(shot.At(anX[i], anY[i]));
        }
    }
}

TEST_F(GlPathSwitch, NeutralReleasesTexturesAndColourRebuildsThem)
{
    // One renderer goes through neutral, adjusted, neutral and adjusted colour, then a new frame
    // size. TextureBuilds counts how often the textures were made: 1 after the first adjustment, 2
    // after the return from neutral and 3 after the size change. A higher count would mean
    // needless rebuilding, a lower one textures kept too long.
    CTestWindow window(0, 0, kPatW, kPatH);
    ASSERT_TRUE(window.Ok());
    TVPRegionParam region = MakeRegion();
    CD3DShowRect render(&region);
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, kPatW, kPatH, 1));
    TFrame frame = BarsFrame();

    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));  // neutral: the surface path
    EXPECT_EQ(0, render.ShaderPath());
    EXPECT_FALSE(render.HasColorProgram());

    ASSERT_EQ(0, render.SetColor(64, 64, 80, 64));
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(1, render.ShaderPath());
    EXPECT_TRUE(render.HasColorProgram());
    EXPECT_EQ(VX_TEX_YUV, render.TextureMode());
    EXPECT_EQ(1, render.TextureBuilds());

    ASSERT_EQ(0, render.SetColor(64, 64, 64, 64));
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(0, render.ShaderPath());
    EXPECT_FALSE(render.HasColorProgram());
    EXPECT_EQ(VX_TEX_NONE, render.TextureMode());
    EXPECT_TRUE(render.VideoVertices().empty());
    TShot shot = Screenshot(window.Wnd(), "gl_path_neutral_again", kPatW, kPatH);
    ASSERT_FALSE(shot.vRgb.empty());
    // The surface path's picture: bar 3 is limited-range white.
    EXPECT_TRUE(Near(shot.At(3 * kBarW + kBarW / 2, kPatH / 2), TRgb{255, 255, 255}, 3));

    ASSERT_EQ(0, render.SetColor(64, 64, 80, 64));
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(1, render.ShaderPath());
    EXPECT_EQ(2, render.TextureBuilds());
    TVxMatrix tPre;
    TVxMatrix tPost;
    TVxMatrix tWant;
    VxHueMatrices(&tPre, &tPost);
    VxColorMatrix(&tWant, 80, 64, tPre, tPost);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(tWant.m[r][c], render.ColorMatrix().m[r][c]) << r << "," << c;
        }
    }
    shot = Screenshot(window.Wnd(), "gl_path_saturation80", kPatW, kPatH);
    ASSERT_FALSE(shot.vRgb.empty());
    const std::vector<TRgb> vRef = Reference(64, 64, 80, 64);
    ASSERT_EQ(8u, vRef.size());
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(Near(shot.At(i * kBarW + kBarW / 2, kPatH / 2), vRef[i], 2)) << i;
    }

    // A new frame size remakes the textures with the colour kept.
    TFrame small = BarsFrame();
    // Only the size in the frame record changes; the buffer still holds the 24576 bytes of the
    // larger frame, more than the 128 * 32 * 3 / 2 = 6144 now needed. The pixels read that way are
    // scrambled, so no screenshot is taken.
    small.tInfo.wWidth = kPatW / 2;
    small.tInfo.wHeight = kPatH / 2;
    ASSERT_EQ(0, render.InputFrame(&small.tInfo, 0));
    EXPECT_EQ(3, render.TextureBuilds());
    EXPECT_FLOAT_EQ(tWant.m[0][0], render.ColorMatrix().m[0][0]);

    // Keeping the last picture draws it again from the textures.
    region.ClrWndMode = 0;
    EXPECT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(0, render.Refresh());
}

TEST_F(GlPathSwitch, MultiRenderQueuesTexturesForTheRenderThread)
{
    CTestWindow window(0, 0, kPatW, kPatH);
    ASSERT_TRUE(window.Ok());
    TVPRegionParam region = MakeRegion();
    region.nDispBufCount = 3;
    region.MutliRender = 1;
    CD3DShowRect render(&region);
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, kPatW, kPatH, 1));
    ASSERT_EQ(0, render.SetColor(64, 0, 64, 64));  // contrast 0: black
    TFrame frame = BarsFrame();
    for (int i = 0; i < 4; ++i) {
        // A full ring drops the fourth frame without a report.
        EXPECT_EQ(0, render.InputFrame(&frame.tInfo, 0)) << i;
    }
    // Four frames went in but the ring has three places, so three calls succeed and the next one
    // finds it empty. That also proves the drop: had the fourth frame been kept, the last call
    // would return 0.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(0, render.RenderAFrame(1, 1)) << i;
    }
    EXPECT_EQ(VX_SR_RING_EMPTY, render.RenderAFrame(1, 1));
    const TShot shot = Screenshot(window.Wnd(), "gl_path_multirender", kPatW, kPatH);
    ASSERT_FALSE(shot.vRgb.empty());
    EXPECT_TRUE(Near(shot.At(kPatW / 2, kPatH / 2), TRgb{0, 0, 0}, 2)) << RgbText(shot.At(kPatW / 2, kPatH / 2));
}

TEST_F(GlPathSwitch, RgbTexturesStandInForYuvOnes)
{
    const int w = 160;
    const int h = 90;
    CTestWindow window(0, 0, w, h);
    ASSERT_TRUE(window.Ok());
    TVPRegionParam region = MakeRegion();
    CD3DShowRect render(&region);
    // Makes the creation of YUV textures fail, so that the RGB ring with its shorter 28-byte
    // vertices is used. The half turn brings the frame to the texture path, as the colours stay
    // neutral.
    render.FailYuvTextures();
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, w, h, 1));
    ASSERT_EQ(0, render.SetRotateAngle(180));
    // RGB24 rows run bottom-up: the first rows in memory are the picture's bottom (blue).
    TFrame frame(RDX_PIC_RGB24, w, h, static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t *p = &frame.vData[(static_cast<size_t>(y) * w + x) * 3];
            p[y < h / 2 ? 0 : 2] = 255;  // bytes blue, green, red
        }
    }
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(VX_TEX_RGB, render.TextureMode());
    EXPECT_EQ(28, render.VideoVertexStride());
    const TShot shot = Screenshot(window.Wnd(), "gl_rgb_ring_turned", w, h);
    ASSERT_FALSE(shot.vRgb.empty());
    // Turned half round, the picture's red top is at the bottom; the colour program at neutral keeps it.
    EXPECT_TRUE(Near(shot.At(w / 2, h / 4), TRgb{0, 0, 255}, 2)) << RgbText(shot.At(w / 2, h / 4));
    EXPECT_TRUE(Near(shot.At(w / 2, h * 3 / 4), TRgb{255, 0, 0}, 2)) << RgbText(shot.At(w / 2, h * 3 / 4));
}

// A decoder's NV12 surface of one colour, as a direct-video frame.
struct TFlatSurface {
    // The frame record holds no pixels: tInfo points at tRecord, which points at the surface, the
    // device and tDesc. A copy would still point into the original object, hence no copying. The
    // device is declared before pSurface because the surface is created from it, and the
    // destructor releases the surface before the device member goes. A failed creation leaves
    // pSurface null, which the test checks before use.
    CStandinDevice device;
    IRdxSurface9 *pSurface;
    TVxDisplayDesc tDesc;
    TVxSurfaceRecord tRecord;
    __tVXFrameInfo tInfo;

    TFlatSurface(int w, int h, TYuv c)
        : pSurface(StandinNv12(device.Device(), w, h, [w, h, c](uint8_t *pY, uint8_t *pUV, int nPitch) {
              for (int y = 0; y < h; ++y) {
                  memset(pY + static_cast<size_t>(y) * nPitch, c.y, static_cast<size_t>(w));
              }
              for (int y = 0; y < h / 2; ++y) {
                  uint8_t *p = pUV + static_cast<size_t>(y) * nPitch;
                  for (int x = 0; x < w; x += 2) {
                      p[x] = static_cast<uint8_t>(c.u);
                      p[x + 1] = static_cast<uint8_t>(c.v);
                  }
              }
          }))
    {
        memset(&tDesc, 0, sizeof(tDesc));
        tDesc.pSurface = pSurface;
        tDesc.nRight = w;
        tDesc.nBottom = h;
        tDesc.nSurfaceWidth = w;
        tDesc.nSurfaceHeight = h;
        memset(&tRecord, 0, sizeof(tRecord));
        tRecord.pSurface = pSurface;
        tRecord.pDevice = device.Device();
        tRecord.pDesc = &tDesc;
        memset(&tInfo, 0, sizeof(tInfo));
        tInfo.pData = reinterpret_cast<uint8_t *>(&tRecord);
        tInfo.dwDataLen = sizeof(tRecord);
        tInfo.dwDataKind = RDX_DATA_SURFACE;
        tInfo.dwPicFormat = RDX_PIC_NV12_SURFACE;
        tInfo.wWidth = static_cast<uint16_t>(w);
        tInfo.wHeight = static_cast<uint16_t>(h);
    }
    ~TFlatSurface()
    {
        if (pSurface != nullptr) {
            pSurface->Release();
        }
    }
    TFlatSurface(const TFlatSurface &) = delete;
    TFlatSurface &operator=(const TFlatSurface &) = delete;
};

TEST_F(GlPathSwitch, DirectVideoDrawsThroughTheRgbProgram)
{
    const int w = 320;
    const int h = 180;
    CTestWindow window(0, 0, w, h);
    ASSERT_TRUE(window.Ok());
    TVPRegionParam region = MakeRegion();
    CD3DShowRect render(&region);
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, w, h, 1));
    TFlatSurface frame(w, h, TYuv{120, 60, 200});
    ASSERT_NE(nullptr, frame.pSurface);
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));  // neutral: the surface path
    EXPECT_EQ(VX_RENDER_D3D_DIRECT, render.CurrentKind());
    EXPECT_EQ(0, render.ShaderPath());
    TShot shot = Screenshot(window.Wnd(), "gl_direct_plain", w, h);
    ASSERT_FALSE(shot.vRgb.empty());
    // The neutral picture as the screen shows it is the input for the script's rgb mode. The
    // conversion from NV12 to RGB is thereby left out of the comparison, which measures the colour
    // program alone.
    const TRgb plain = shot.At(w / 2, h / 2);

    const struct {
        int nBright, nContrast, nSaturation, nHue;
    } aCases[] = {{64, 64, 0, 64}, {90, 100, 40, 20}};
    for (const auto &t : aCases) {
        ASSERT_EQ(0, render.SetColor(t.nBright, t.nContrast, t.nSaturation, t.nHue));
        ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
        EXPECT_EQ(1, render.ShaderPath());
        EXPECT_EQ(VX_TEX_SINGLE, render.TextureMode());
        EXPECT_EQ(28, render.VideoVertexStride());
        const std::string strName = "gl_direct_" + std::to_string(t.nSaturation);
        shot = Screenshot(window.Wnd(), strName, w, h);
        ASSERT_FALSE(shot.vRgb.empty());
        const std::string strCmd = "/usr/bin/python3 '" +
                                   SourcePath("player/video/render/tests/colour_reference.py") + "' " +
                                   std::to_string(t.nBright) + " " + std::to_string(t.nContrast) + " " +
                                   std::to_string(t.nSaturation) + " " + std::to_string(t.nHue) + " rgb " +
                                   std::to_string(plain.r) + "," + std::to_string(plain.g) + "," +
                                   std::to_string(plain.b);
        FILE *pPipe = popen(strCmd.c_str(), "r");
        ASSERT_NE(nullptr, pPipe);
        double r = -1;
        double g = -1;
        double b = -1;
        EXPECT_EQ(3, fscanf(pPipe, "%lf %lf %lf", &r, &g, &b));
        pclose(pPipe);
        const TRgb want = {static_cast<int>(r + 0.5), static_cast<int>(g + 0.5), static_cast<int>(b + 0.5)};
        // The picture's own colour comes through the screen once more: one level more.
        EXPECT_TRUE(Near(shot.At(w / 2, h / 2), want, 3)) << strName << ": " << RgbText(shot.At(w / 2, h / 2))
                                                          << " want " << RgbText(want);
    }
    EXPECT_EQ(0, render.Refresh());
}

// A BMP file image, 32 bits bottom-up, from a function of the top-down position.
template <typename F>
std::vector<uint8_t> Bmp(int w, int h, F fPixel)
{
    // Builds the 54-byte header and the pixels in one buffer. A positive height means that the
    // bottom row comes first, so top-down row y goes to file row h - 1 - y: in a 4 x 2 image,
    // pixel (0, 0) lands at 54 + 4 * 4 = 70. Rows of 32-bit pixels need no padding. The fields are
    // copied with memcpy because offsets such as 54 are not aligned for a 32-bit write.
    std::vector<uint8_t> v(54 + static_cast<size_t>(w) * h * 4, 0);
    auto put32 = [&](size_t nAt, uint32_t dw) { memcpy(&v[nAt], &dw, 4); };
    v[0] = 'B';
    v[1] = 'M';
    put32(2, static_cast<uint32_t>(v.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    v[26] = 1;
    v[28] = 32;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            put32(54 + (static_cast<size_t>(h - 1 - y) * w + x) * 4, fPixel(x, y));
        }
    }
    return v;
}

TEST_F(GlGpuOsd, BitmapSizeFieldsAreCheckedBeforeUse)
{
    // The cases are a width of 6113 over the pixels of a 4 x 2 image, one byte fewer than the 86
    // needed, fewer bytes than a header, and a height of 0. The renderer has no window yet, so the
    // refusal has to come before any use of a device.
    TVPRegionParam region = MakeRegion();
    CD3DShowRect render(&region);
    std::vector<uint8_t> vWide = Bmp(4, 2, [](int, int) { return 0xff00ff00u; });
    const uint32_t dwWide = 6113;
    memcpy(&vWide[18], &dwWide, 4);
    std::vector<uint8_t> vOk = Bmp(4, 2, [](int, int) { return 0xff00ff00u; });
    std::vector<uint8_t> vFlat = vOk;
    memset(&vFlat[22], 0, 4);
    const struct {
        const char *szName;
        const std::vector<uint8_t> *pBmp;
        int nSize;
    } aCases[] = {
        {"6113 wide", &vWide, static_cast<int>(vWide.size())},
        {"size one short", &vOk, 54 + 4 * 2 * 4 - 1},
        {"no header", &vOk, 40},
        {"height 0", &vFlat, static_cast<int>(vFlat.size())},
    };
    for (const auto &t : aCases) {
        EXPECT_EQ(VX_SR_OSD_BMP_INVALID, render.iMfxDrawGpuCreateOSDFromTextEx(t.pBmp->data(), t.nSize))
            << t.szName;
        EXPECT_FALSE(render.HasOsdTexture()) << t.szName;
    }

    // On a live renderer the picture is still shown, without an OSD texture.
    CTestWindow window(0, 0, 64, 48);
    ASSERT_TRUE(window.Ok());
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 64, 48, 1));
    region.nOsdType = 1;
    region.nOsdOn = 1;
    region.pOsdBmp = vWide.data();
    region.nOsdBufCap = static_cast<int32_t>(vWide.size());
    region.nOsdPos[2] = 4;
    region.nOsdPos[3] = 2;
    TFrame frame = I420Solid(64, 48, 128, 128, 128);
    EXPECT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_FALSE(render.HasOsdTexture());
    EXPECT_EQ(1, render.FramesShown());
}

TEST_F(GlGpuOsd, CappedBackBufferMapsTheQuad)
{
    // A client area larger than the screen: only the vertex data is looked at.
    CTestWindow window(0, 0, 2560, 1440);
    ASSERT_TRUE(window.Ok());
    TVPRegionParam region = MakeRegion();
    // With this setting the back buffer is 1280 wide for a client area of 2560. OSD positions are
    // in client pixels, so the quad is scaled down with it: 100 to 500 across becomes 50 to 250,
    // and 100 to 200 down becomes 50 to 100.
    region.BackBufSize = 2;
    std::vector<uint8_t> vBmp = Bmp(400, 100, [](int, int) { return 0xff00ff00u; });
    region.nOsdType = 1;
    region.nOsdOn = 1;
    region.pOsdBmp = vBmp.data();
    region.nOsdBufCap = static_cast<int32_t>(vBmp.size());
    region.nOsdPos[0] = 100;
    region.nOsdPos[1] = 100;
    region.nOsdPos[2] = 500;
    region.nOsdPos[3] = 200;
    CD3DShowRect render(&region);
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 320, 180, 1));
    TFrame frame = I420Solid(320, 180, 128, 128, 128);
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(1280, render.BackWidth());
    EXPECT_TRUE(render.HasOsdTexture());
    const TPortRect rc = render.OsdQuadRect();
    EXPECT_EQ(50, rc.nLeft);
    EXPECT_EQ(50, rc.nTop);
    EXPECT_EQ(250, rc.nRight);
    EXPECT_EQ(100, rc.nBottom);

    // A moved OSD keeps its quad until the reset flag asks for a new one.
    region.nOsdPos[0] = 200;
    region.nOsdPos[2] = 600;
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(50, render.OsdQuadRect().nLeft);
    region.nOsdReset = 1;
    // The renderer clears the flag once it has built the quad again, here from 200 and 600 to 100
    // and 300, so the caller sets it once per change.
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(0, region.nOsdReset);
    EXPECT_EQ(100, render.OsdQuadRect().nLeft);
    EXPECT_EQ(300, render.OsdQuadRect().nRight);
}

TEST_F(GlGpuOsd, TransparentPixelsLeaveThePicture)
{
    const int w = 320;
    const int h = 180;
    CTestWindow window(0, 0, w, h);
    ASSERT_TRUE(window.Ok());
    TVPRegionParam region = MakeRegion();
    // Left half opaque green; right half red without alpha (never shown);
    // a middle band half transparent blue.
    std::vector<uint8_t> vBmp = Bmp(200, 100, [](int x, int y) {
        if (y >= 40 && y < 60) {
            return 0x800000ffu;
        }
        return x < 100 ? 0xff00ff00u : 0x00ff0000u;
    });
    region.nOsdType = 1;
    region.nOsdOn = 1;
    region.pOsdBmp = vBmp.data();
    region.nOsdBufCap = static_cast<int32_t>(vBmp.size());
    region.nOsdPos[0] = 20;
    region.nOsdPos[1] = 30;
    region.nOsdPos[2] = 220;
    region.nOsdPos[3] = 130;
    // Pass 0 draws the OSD over the surface path and pass 1 over the texture path. The half turn
    // selects the second path and leaves the uniform grey as it was. The OSD is not turned with
    // the picture, so the same sample points serve both passes.
    for (int nPath = 0; nPath < 2; ++nPath) {
        CD3DShowRect render(&region);
        ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, w, h, 1));
        region.nRotateAngle = 0;
        ASSERT_EQ(0, render.SetRotateAngle(nPath == 1 ? 180 : 0));  // the texture path: a uniform grey turned
        TFrame frame = I420Solid(w, h, 126, 128, 128);
        ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
        EXPECT_EQ(nPath, render.ShaderPath());
        const TShot shot = Screenshot(window.Wnd(), "gl_osd_alpha_" + std::to_string(nPath), w, h);
        ASSERT_FALSE(shot.vRgb.empty());
        const TRgb grey = shot.At(300, 170);  // outside the OSD
        // A sample's place in the bitmap is its screen position less the OSD's corner (20, 30):
        // screen (170, 50) is bitmap (150, 20), in the half without alpha, and (60, 50) is (40,
        // 20), in the green half. The tolerance of 0 means that the red must not show through at
        // all.
        EXPECT_TRUE(Near(grey, shot.At(170, 50), 0)) << "transparent: " << RgbText(shot.At(170, 50));
        EXPECT_TRUE(Near(shot.At(60, 50), TRgb{0, 255, 0}, 1)) << RgbText(shot.At(60, 50));
        const TRgb half = shot.At(60, 80);
        // Alpha 0x80 is 128, so the OSD colour counts 128 / 255 and the picture 127 / 255. For a
        // grey of 128 that gives red 128 * 127 / 255 = 63 and blue (128 * 127 + 255 * 128) / 255 =
        // 191.
        EXPECT_NEAR((grey.r * 127 + 0 * 128) / 255, half.r, 3) << RgbText(half);
        EXPECT_NEAR((grey.b * 127 + 255 * 128) / 255, half.b, 3) << RgbText(half);
    }
}

TEST_F(GlGpuOsd, TextOsdOverThePictureAndItsSaveRequests)
{
    // mkdtemp writes the chosen name over the six X at the end, so this must be a writable array
    // and not a pointer to a literal.
    char szDir[] = "/tmp/rdxgposdXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(szDir));
    RdxSetDebugDir(szDir);
    const int w = 480;
    const int h = 270;
    CTestWindow window(0, 0, w, h);
    ASSERT_TRUE(window.Ok());
    TVPRegionParam region = MakeRegion();
    region.nOsdType = 2;
    region.stOsdConfig.dwSize = VX_OSD_MODECONFIG_SIZE;
    region.stOsdConfig.nEnable = 1;
    region.stOsdConfig.nFontSize = 24;
    region.stOsdConfig.dwColor = 0xFFFFFF00u;
    strcpy(region.stOsdConfig.szText, "CAM 01");
    region.nOsdReset = 1;
    CD3DShowRect render(&region);
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 320, 180, 1));
    ASSERT_EQ(0, render.SetColor(64, 64, 100, 64));
    TFrame frame = Quadrants(320, 180);
    // The two save requests go in with separate frames. The renderer sets the field back to 0 when
    // it has served one, so a request is not repeated with the next frame.
    region.nFecSaveReq = VX_SR_SAVE_OSD_BLEND;
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(0, region.nFecSaveReq);
    EXPECT_EQ(0, region.nOsdReset);
    EXPECT_TRUE(render.HasOsdTexture());
    region.nFecSaveReq = VX_SR_SAVE_OSD_TEXTURE;
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(0, region.nFecSaveReq);
    for (const char *szFile : {"osdexblandd3d.bmp", "texture.bmp"}) {
        const std::string strPath = std::string(szDir) + "/" + szFile;
        const std::string strCmd = "identify -format '%m %w' '" + strPath + "' | grep -q '^BMP3\\? '";
        EXPECT_EQ(0, system(strCmd.c_str())) << szFile;
        unlink(strPath.c_str());
    }
    rmdir(szDir);
    // Set back so that later saves do not aim at the folder just removed. The files were deleted
    // first, as rmdir takes only an empty folder.
    RdxSetDebugDir(nullptr);

    const TShot shot = Screenshot(window.Wnd(), "gl_osd_text", w, h);
    ASSERT_FALSE(shot.vRgb.empty());
    // Yellow text somewhere over the four quadrants.
    int nText = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const TRgb c = shot.At(x, y);
            // None of the four quadrant colours passes this test: red and blue lack green, green
            // lacks red, and white has too much blue. The pixels counted therefore come from the
            // text.
            nText += c.r > 200 && c.g > 200 && c.b < 60;
        }
    }
    EXPECT_GT(nText, 50);
    // An empty text gives an empty canvas: the present fails with 64.
    region.stOsdConfig.szText[0] = 0;
    // The canvas with the earlier text is still in place; the reset flag makes the renderer build
    // it again from the now empty string.
    region.nOsdReset = 1;
    EXPECT_EQ(VX_SR_OSD_EMPTY, render.InputFrame(&frame.tInfo, 0));
}

}  // namespace
