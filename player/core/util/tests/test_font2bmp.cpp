// OSD text bitmaps rendered with the real FreeType and fontconfig, checked
// against geometry, the flat-colour rule, the rotation formulas, fc-match and
// Pillow's own FreeType measurements.
#include "core/util/font2bmp.h"

#include "testpaths.h"
#include "toolrun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kCjkText[] = "Cam 01 前门 通道";

struct TRendered {
    int rc = -1;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

// The unrotated canvas copy, rows top to bottom.
TRendered Insert(const std::string &text, int size, const char *font = kDejaVu, unsigned color = 0xFFFFFFFF) {
    TRendered r;
    CFont2Bmp f;
    r.rc = f.Init(font, text.c_str(), color, size, 0, 0);
    if (r.rc)
        return r;
    unsigned char *img = f.CharInsert2Bmp(&r.width, &r.height);
    if (img) {
        r.pixels.assign(img, img + static_cast<size_t>(r.width) * r.height * 4);
        free(img);
    }
    return r;
}

TRendered Font(const char *font, const char *text, int size, int rotation = 0, unsigned color = 0xFFFFFFFF) {
    TRendered r;
    TFont2BmpImage img = {};
    r.rc = Font2Bmp(font, text, color, size, rotation, 0, &img);
    r.width = img.nWidth;
    r.height = img.nHeight;
    if (img.pData) {
        EXPECT_EQ(img.nSize, img.nWidth * img.nHeight * 4);
        EXPECT_EQ(img.nBytes, 4);
        r.pixels.assign(img.pData, img.pData + img.nSize);
    } else {
        EXPECT_EQ(img.nWidth, 0);
        EXPECT_EQ(img.nHeight, 0);
        EXPECT_EQ(img.nSize, 0);
    }
    FreeBmp(img.pData);
    return r;
}

int RenderCode(const char *text, const char *font, int size) {
    TFont2BmpImage img = {};
    int rc = RenderTextBitmap(text, &img, font, 0xFFFFFFFF, size, 0, 0);
    FreeBmp(img.pData);
    if (rc) {
        EXPECT_EQ(img.pData, nullptr);
    }
    return rc;
}

bool Lit(const TRendered &r, int x, int y) { return r.pixels[(static_cast<size_t>(y) * r.width + x) * 4 + 3] != 0; }

struct TInk {
    int top;
    int bottom;
};

// First and last rows holding any pixel.
TInk InkRows(const TRendered &r) {
    int top = -1, bottom = -1;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            if (Lit(r, x, y)) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
    return {top, bottom};
}

std::string Shell(const std::string &cmd) {
    std::string out = RunTool(cmd);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

std::string ArtefactDir() {
    const char *env = getenv("SCENARA_ARTEFACT_DIR");
    std::string dir = env ? env : BinaryPath("test-artefacts");
    mkdir(dir.c_str(), 0755);
    return dir;
}

} // namespace

TEST(Font2BmpLayout, LinesStackAndEmptyLinesVanish) {
    TRendered one = Insert("Ab", 16);
    TRendered wide = Insert("Wide line", 16);
    ASSERT_EQ(one.rc, 0);
    ASSERT_GT(one.height, 10);
    ASSERT_GT(wide.width, one.width);
    struct {
        const char *text;
        int lines;
    } cases[] = {
        {"Ab\nWide line", 2}, {"Wide line\nAb", 2}, {"Ab\n\n\nWide line", 2}, {"\nAb\nWide line\n\n", 2},
        {"Ab\nAb\nAb", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TRendered r = Insert(c.text, 16);
        ASSERT_EQ(r.rc, 0);
        EXPECT_EQ(r.height, c.lines * one.height);
        EXPECT_EQ(r.width, c.lines == 3 ? one.width : wide.width);
    }
}

TEST(Font2BmpLayout, GlyphsSitOnTheBaselineOfTheirLine) {
    TRendered dot = Insert(".", 24);
    TRendered quote = Insert("'", 24);
    TRendered two = Insert(".\n.", 24);
    auto d = InkRows(dot), q = InkRows(quote), t = InkRows(two);
    ASSERT_GE(d.top, 0);
    ASSERT_GE(q.top, 0);
    // A full stop sits low on the line, an apostrophe high; both inside it.
    EXPECT_GT(d.top, q.bottom);
    EXPECT_LT(d.bottom, dot.height);
    // The second line's glyph is the first one moved down by one line height.
    EXPECT_EQ(t.top, d.top);
    EXPECT_EQ(t.bottom, d.bottom + dot.height);
    // Rows run top to bottom in the canvas copy: a T's bar is above its stem.
    TRendered tee = Insert("T", 32);
    auto tr = InkRows(tee);
    int barWidth = 0, footWidth = 0;
    for (int x = 0; x < tee.width; ++x) {
        barWidth += Lit(tee, x, tr.top);
        footWidth += Lit(tee, x, tr.bottom);
    }
    EXPECT_GT(barWidth, 2 * footWidth);
}

TEST(Font2BmpLayout, OverhangingGlyphsAreClippedToTheCanvas) {
    // "j" reaches left of the pen and below the line; nothing may be written
    // outside the canvas (the sanitizer build checks) and the copy keeps its
    // own size.
    TRendered r = Insert("jjj\nj", 20);
    ASSERT_EQ(r.rc, 0);
    TRendered one = Insert("jjj", 20);
    EXPECT_EQ(r.height, 2 * one.height);
    EXPECT_EQ(r.width, one.width);
}

TEST(Font2BmpPixels, EveryPixelIsTheColourOrZero) {
    const unsigned color = 0x80FF2010; // alpha 0x80, red 0xFF, green 0x20, blue 0x10
    TRendered r = Font(nullptr, kCjkText, 24, 0, color);
    ASSERT_EQ(r.rc, 0);
    ASSERT_FALSE(r.pixels.empty());
    int lit = 0;
    for (size_t i = 0; i < r.pixels.size(); i += 4) {
        unsigned v = r.pixels[i] | r.pixels[i + 1] << 8 | r.pixels[i + 2] << 16 | unsigned(r.pixels[i + 3]) << 24;
        ASSERT_TRUE(v == 0 || v == color) << std::hex << v << " at " << std::dec << i / 4;
        lit += v == color;
    }
    EXPECT_GT(lit, 50);
}

TEST(Font2BmpPixels, ResultComesBottomRowFirst) {
    // The blending callers read the bitmap bottom-up, so after the rotation
    // step a T's bar lies in the last rows of the buffer.
    TRendered r = Font(kDejaVu, "T", 40);
    ASSERT_EQ(r.rc, 0);
    auto rows = InkRows(r);
    int first = 0, last = 0;
    for (int x = 0; x < r.width; ++x) {
        first += Lit(r, x, rows.top);
        last += Lit(r, x, rows.bottom);
    }
    EXPECT_GT(last, 2 * first);
}

TEST(Font2BmpRotation, SizesFollowTheRotation) {
    TRendered plain = Insert("Rotate me\nok", 20);
    ASSERT_EQ(plain.rc, 0);
    struct {
        int degrees;
        bool swapped;
    } cases[] = {{0, false}, {90, true}, {180, false}, {270, true}, {360, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.degrees);
        TRendered r = Font(kDejaVu, "Rotate me\nok", 20, c.degrees);
        ASSERT_EQ(r.rc, 0);
        int w = c.swapped ? plain.height : plain.width, h = c.swapped ? plain.width : plain.height;
        EXPECT_LE(std::abs(r.width - w), 1);
        EXPECT_LE(std::abs(r.height - h), 1);
    }
    // Rotation 0 loses at most the outer row and column.
    TRendered r0 = Font(kDejaVu, "Rotate me\nok", 20, 0);
    EXPECT_EQ(r0.width, plain.width / 2 * 2);
    EXPECT_EQ(r0.height, plain.height / 2 * 2);
}

TEST(Font2BmpRotation, MatchesTheFormulasPixelForPixel) {
    const int w = 7, h = 5;
    std::vector<unsigned char> src(w * h * 4);
    for (int i = 0; i < w * h; ++i) {
        src[i * 4] = static_cast<unsigned char>(i + 1);
        src[i * 4 + 3] = 0xFF;
    }
    const double pi = 3.1415926535;
    for (int deg : {0, 45, 90, 180, 270}) {
        SCOPED_TRACE(deg);
        // Direct evaluation, written out separately from the engine's.
        double s = std::sin(deg * pi / 180), c = std::cos(deg * pi / 180);
        int hw = w / 2, hh = h / 2;
        auto t = [](double v) { return static_cast<int>(v); };
        int ew = std::max(std::abs(t(hh * s + hw * c) - t(-hw * c - hh * s)),
                          std::abs(t(hw * c - hh * s) - t(hh * s - hw * c)));
        int eh = std::max(std::abs(t(hh * c - hw * s) - t(-hh * c + hw * s)),
                          std::abs(t(-hh * c - hw * s) - t(hh * c + hw * s)));
        double S = std::sin((360 - deg) * pi / 180), C = std::cos((360 - deg) * pi / 180);
        std::vector<unsigned char> want(static_cast<size_t>(ew) * eh * 4, 0);
        for (int i = 0; i < eh; ++i)
            for (int j = 0; j < ew; ++j) {
                int D = eh / 2 - i;
                int u = static_cast<int>(static_cast<float>(S * D + C * (j - ew / 2)));
                int v = static_cast<int>(static_cast<float>(C * D + S * (ew / 2 - j)));
                if (u < 1 - hw || u > hw - 1 || v < 1 - hh || v > hh - 1)
                    continue;
                for (int b = 0; b < 4; ++b)
                    want[((eh - 1 - i) * ew + j) * 4 + b] = src[((hh - v) * w + hw + u) * 4 + b];
            }
        int gw = w, gh = h;
        unsigned char *got = CFont2Bmp::RotationBmp(src.data(), &gw, &gh, deg);
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(gw, ew);
        ASSERT_EQ(gh, eh);
        EXPECT_EQ(std::vector<unsigned char>(got, got + want.size()), want);
        free(got);
    }
    // A hand-checked case: at 0 degrees source rows 1..3 land reversed in
    // rows 2..0, columns 1..5 keep their place, and the outermost source rows
    // and columns are never sampled (an empty last row and first column).
    int gw = w, gh = h;
    unsigned char *got = CFont2Bmp::RotationBmp(src.data(), &gw, &gh, 0);
    ASSERT_EQ(gw, 6);
    ASSERT_EQ(gh, 4);
    auto at = [&](int row, int col) { return got[(row * 6 + col) * 4]; };
    auto source = [&](int row, int col) { return src[(row * w + col) * 4]; };
    EXPECT_EQ(at(2, 3), source(1, 3));
    EXPECT_EQ(at(0, 1), source(3, 1));
    EXPECT_EQ(at(1, 5), source(2, 5));
    for (int col = 0; col < 6; ++col)
        EXPECT_EQ(at(3, col), 0);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(at(row, 0), 0);
    free(got);
}

TEST(Font2BmpErrors, CodesOfEachStep) {
    // Font2Bmp's rendering step fails quietly: 0 and a zero record.
    std::string wide(200, 'W');
    std::string longLine(256, 'i');
    std::string maxLine(255, 'i');
    std::string tall;
    for (int i = 0; i < 80; ++i)
        tall += "Line\n";
    struct {
        const char *name;
        const char *text;
        int size;
        int renderRc;
        bool bitmap;
    } cases[] = {
        {"two lines", "Ab\nWide line", 16, 0, true},
        {"too wide", wide.c_str(), 40, 46, false},
        {"256 characters", longLine.c_str(), 16, 46, false},
        {"255 characters", maxLine.c_str(), 16, 0, true},
        {"too many lines", tall.c_str(), 16, 46, false},
        {"null text", nullptr, 16, 36, false},
        {"empty text", "", 16, 1, false},
        {"too small", "Ab", 6, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RenderCode(c.text, kDejaVu, c.size), c.renderRc);
        TRendered r = Font(kDejaVu, c.text, c.size);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(!r.pixels.empty(), c.bitmap);
    }
    // The measuring step's errors do leave Font2Bmp.
    EXPECT_NE(Font("/nonexistent/font.ttf", "Ab", 16).rc, 0);
    EXPECT_EQ(Font("", "Ab", 16).rc, 61);
}

TEST(Font2BmpErrors, NoSystemFontGives61) {
    std::string conf = ArtefactDir() + "/fonts-empty.conf";
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    EXPECT_EQ(FindSystemFont(), "");
    EXPECT_EQ(Font(nullptr, "Ab", 16).rc, 61);
    unsetenv("FONTCONFIG_FILE");
    EXPECT_NE(FindSystemFont(), "");
}

TEST(Font2BmpSystemFont, FcMatchNamesTheSameFile) {
    std::string path = FindSystemFont();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(GetFontsFolder(), path.substr(0, path.rfind('/') + 1));
    std::string family = Shell("fc-query -f '%{family[0]}\\n' '" + path + "' | head -1");
    ASSERT_FALSE(family.empty());
    EXPECT_EQ(Shell("fc-match -f '%{file}' '" + family + "'"), path);
    // The installed CJK fonts draw Chinese: the default font is not DejaVu.
    EXPECT_EQ(path.find("DejaVu"), std::string::npos) << path;
}

TEST(Font2BmpSystemFont, WidthsMatchPillowAndSampleIsKept) {
    std::string path = FindSystemFont();
    ASSERT_FALSE(path.empty());
    struct {
        const char *font;
        const char *text;
    } cases[] = {{kDejaVu, "12"}, {path.c_str(), "12"}, {path.c_str(), kCjkText}};
    bool havePil = Shell("python3 -c 'import PIL; print(1)' 2>/dev/null") == "1";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TRendered r = Insert(c.text, 20, c.font);
        ASSERT_EQ(r.rc, 0);
        if (!havePil)
            continue;
        std::string py = "python3 -c 'import sys; from PIL import ImageFont; "
                         "f = ImageFont.truetype(sys.argv[1], 20, layout_engine=ImageFont.Layout.BASIC); "
                         "print(int(round(f.getlength(sys.argv[2]))))' '" +
                         std::string(c.font) + "' '" + c.text + "'";
        std::string out = Shell(py);
        ASSERT_FALSE(out.empty());
        EXPECT_LE(std::abs(r.width - std::stoi(out)), 1) << out;
    }
    // The sample as a PNG; the pixel bytes are blue, green, red, alpha.
    TRendered r = Font(nullptr, (std::string(kCjkText) + "\n2026-12-17 13:00:00").c_str(), 28, 0, 0xFFFFD700);
    ASSERT_FALSE(r.pixels.empty());
    std::string raw = ArtefactDir() + "/font2bmp-sample.bgra";
    std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char *>(r.pixels.data()), r.pixels.size());
    std::string png = ArtefactDir() + "/font2bmp-sample.png";
    // Flipped back so the picture reads upright.
    std::string cmd = "convert -size " + std::to_string(r.width) + "x" + std::to_string(r.height) + " -depth 8 bgra:'" +
                      raw + "' -flip '" + png + "' 2>&1";
    EXPECT_EQ(Shell(cmd), "");
    struct stat st = {};
    EXPECT_EQ(stat(png.c_str(), &st), 0);
    remove(raw.c_str());
    if (!havePil)
        GTEST_SKIP() << "python3-pil missing: widths not compared with Pillow";
}
