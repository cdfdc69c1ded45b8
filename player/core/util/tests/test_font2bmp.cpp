// OSD text bitmaps rendered with the real FreeType and fontconfig, checked
// against geometry, the flat-colour rule, the rotation formulas, fc-match and
// Pillow's own FreeType measurements.
#include "core/util/font2bmp.h"

#include "core/util/glyphcache.h"
#include "testpaths.h"
#include "toolrun.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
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

TRendered Font(const char *font, const char *text, int size, int rotation = 0, unsigned color = 0xFFFFFFFF,
               int dpi = 0) {
    TRendered r;
    TFont2BmpImage img = {};
    r.rc = Font2Bmp(font, text, color, size, rotation, dpi, &img);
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

// Code points of valid UTF-8.
std::vector<unsigned> CodePoints(const std::string &s) {
    std::vector<unsigned> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        unsigned v = n == 1 ? b : b & (0x7F >> n);
        for (int k = 1; k < n; ++k)
            v = v << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(v);
        i += n;
    }
    return out;
}

// The rendering as it was before faces and glyphs were kept: FreeType
// started for every text, each glyph loaded and rendered into a zeroed
// 4096 x 1080 canvas, the text's part copied out, then turned by the direct
// formula. Texts here fit the canvas.
TRendered Reference(const char *font, const std::string &text, int size, int rotation, unsigned color, int dpi = 0) {
    TRendered r;
    FT_Library lib;
    FT_Face face;
    EXPECT_EQ(FT_Init_FreeType(&lib), 0);
    EXPECT_EQ(FT_New_Face(lib, font, 0, &face), 0);
    const unsigned res = dpi == 0 ? 72 : static_cast<unsigned>(dpi);
    FT_Set_Char_Size(face, size * 64, size * 64, res, res);
    const int cw = 4096, ch = 1080;
    std::vector<unsigned char> canvas(static_cast<size_t>(cw) * ch * 4, 0);
    const int lineHeight = static_cast<int>(face->size->metrics.height / 64);
    const int ascender = static_cast<int>(face->size->metrics.ascender / 64);
    int y = 0, width = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        int x = 0;
        for (unsigned cp : CodePoints(line)) {
            FT_Glyph glyph;
            if (FT_Load_Glyph(face, FT_Get_Char_Index(face, cp), FT_LOAD_DEFAULT) || FT_Get_Glyph(face->glyph, &glyph))
                continue;
            int advance = static_cast<int>(face->glyph->advance.x / 64);
            if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
                FT_BitmapGlyph bmp = reinterpret_cast<FT_BitmapGlyph>(glyph);
                for (unsigned row = 0; row < bmp->bitmap.rows; ++row)
                    for (unsigned col = 0; col < bmp->bitmap.width; ++col) {
                        int cy = y + ascender - bmp->top + static_cast<int>(row);
                        int cx = x + bmp->left + static_cast<int>(col);
                        if (bmp->bitmap.buffer[row * bmp->bitmap.pitch + col] && cx >= 0 && cx < cw && cy >= 0 &&
                            cy < ch)
                            memcpy(&canvas[(static_cast<size_t>(cy) * cw + cx) * 4], &color, 4);
                    }
            }
            FT_Done_Glyph(glyph);
            x += advance;
        }
        y += lineHeight;
        width = std::max(width, x);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    const int w = width, h = y;
    const double pi = 3.1415926535;
    double sn = std::sin(rotation * pi / 180), cs = std::cos(rotation * pi / 180);
    int hw = w / 2, hh = h / 2;
    auto t = [](double v) { return static_cast<int>(v); };
    r.width = std::max(std::abs(t(hh * sn + hw * cs) - t(-hw * cs - hh * sn)),
                       std::abs(t(hw * cs - hh * sn) - t(hh * sn - hw * cs)));
    r.height = std::max(std::abs(t(hh * cs - hw * sn) - t(-hh * cs + hw * sn)),
                        std::abs(t(-hh * cs - hw * sn) - t(hh * cs + hw * sn)));
    double S = std::sin((360 - rotation) * pi / 180), C = std::cos((360 - rotation) * pi / 180);
    r.pixels.assign(static_cast<size_t>(r.width) * r.height * 4, 0);
    for (int i = 0; i < r.height; ++i)
        for (int j = 0; j < r.width; ++j) {
            int D = r.height / 2 - i;
            int u = static_cast<int>(static_cast<float>(S * D + C * (j - r.width / 2)));
            int v = static_cast<int>(static_cast<float>(C * D + S * (r.width / 2 - j)));
            if (u < 1 - hw || u > hw - 1 || v < 1 - hh || v > hh - 1)
                continue;
            memcpy(&r.pixels[((r.height - 1 - i) * static_cast<size_t>(r.width) + j) * 4],
                   &canvas[((hh - v) * static_cast<size_t>(cw) + hw + u) * 4], 4);
        }
    r.rc = 0;
    return r;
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

// Kept faces and glyphs give the very pixels of a rendering from scratch:
// cold and warm, with sizes and rotations mixed, with bounds so small that
// faces are dropped and glyphs rendered again between texts, and after the
// font file was replaced on disk.
TEST(Font2BmpCache, PixelsEqualARenderingFromScratch) {
    std::string cjk = FindSystemFont();
    ASSERT_FALSE(cjk.empty());
    const std::string dir = ArtefactDir();
    struct {
        const char *font;
        std::string text;
        int size;
        int rotation;
    } cases[] = {
        {kDejaVu, "Camera 01 2026-12-17 13:00:00", 32, 0},
        {kDejaVu, "Camera 01\nGate north\n2026-12-17 13:00:00\nSpeed 42 km/h\nOperator A", 32, 0},
        {kDejaVu, "jjj\nj Wq", 20, 0},
        {kDejaVu, "Rotate me\nok", 20, 90},
        {kDejaVu, "Rotate me\nok", 20, 45},
        {kDejaVu, "Camera 01", 16, 180},
        {cjk.c_str(), kCjkText, 24, 0},
        {cjk.c_str(), std::string(kCjkText) + "\n" + kCjkText, 28, 270},
    };
    const unsigned color = 0xC0FF8020;
    std::map<std::string, TRendered> references; // each made once, the canvas is large
    auto check = [&](const char *font, const std::string &text, int size, int rotation) {
        const std::string key =
            std::string(font) + " / " + text + " / " + std::to_string(size) + " / " + std::to_string(rotation);
        SCOPED_TRACE(key);
        TRendered got = Font(font, text.c_str(), size, rotation, color);
        if (!references.count(key))
            references[key] = Reference(font, text, size, rotation, color);
        const TRendered &want = references[key];
        ASSERT_EQ(got.rc, 0);
        ASSERT_EQ(got.width, want.width);
        ASSERT_EQ(got.height, want.height);
        EXPECT_TRUE(got.pixels == want.pixels);
    };
    CGlyphCache &cache = CGlyphCache::Instance();
    for (int bounded = 0; bounded < 2; ++bounded) {
        // One face kept, a few glyphs' worth of ink: every text crosses both bounds.
        cache.SetBoundsForTest(bounded ? 1 : 0, bounded ? 200 : 0);
        for (int pass = 0; pass < 2; ++pass)
            for (const auto &c : cases)
                check(c.font, c.text, c.size, c.rotation);
    }
    cache.SetBoundsForTest(0, 0);
    // Warm texts open no face again.
    const unsigned long opened = cache.FacesOpened();
    check(kDejaVu, "Camera 01 2026-12-17 13:00:00", 32, 0);
    EXPECT_EQ(cache.FacesOpened(), opened);

    // A font replaced under the same path is read again.
    const std::string swap = dir + "/font2bmp-swap.ttf";
    auto copy = [&](const char *from) {
        std::ifstream in(from, std::ios::binary);
        std::ofstream(swap, std::ios::binary | std::ios::trunc) << in.rdbuf();
    };
    copy(kDejaVu);
    check(swap.c_str(), "Swap Ab", 24, 0);
    copy("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    references.clear();
    check(swap.c_str(), "Swap Ab", 24, 0);
    TRendered bold = Font(swap.c_str(), "Swap Ab", 24);
    TRendered plain = Font(kDejaVu, "Swap Ab", 24);
    EXPECT_NE(bold.pixels, plain.pixels);
    remove(swap.c_str());
    EXPECT_NE(Font(swap.c_str(), "Swap Ab", 24).rc, 0);
}

namespace {

// Each text compared with its rendering from scratch (made once: the canvas is large).
class CFromScratch {
public:
    void Expect(const char *font, const std::string &text, int size, int rotation, int dpi) {
        const std::string key = std::string(font) + " / " + text + " / " + std::to_string(size) + " / " +
                                std::to_string(rotation) + " / " + std::to_string(dpi);
        SCOPED_TRACE(key);
        TRendered got = Font(font, text.c_str(), size, rotation, kColor, dpi);
        auto it = m_references.find(key);
        if (it == m_references.end())
            it = m_references.emplace(key, Reference(font, text, size, rotation, kColor, dpi)).first;
        const TRendered &want = it->second;
        ASSERT_EQ(got.rc, 0);
        ASSERT_EQ(got.width, want.width);
        ASSERT_EQ(got.height, want.height);
        EXPECT_TRUE(got.pixels == want.pixels);
    }
    const TRendered &Want(const std::string &key) const { return m_references.at(key); }

    static const unsigned kColor = 0xE07FC010;

private:
    std::map<std::string, TRendered> m_references;
};

const char kGrin[] = "\xF0\x9F\x98\x80"; // U+1F600: in DejaVu Sans, not in the CJK face
const char kPlane16[] = "\xF4\x8F\xBF\xBD"; // U+10FFFD: in no face

} // namespace

// The glyph cache's other edges: a code point one face has and the other
// lacks, at the same size in both; characters no face has; the same glyph at
// one size and two resolutions; and more turned sizes than the turning maps
// keep, visited twice so that every map is made again.
TEST(Font2BmpCache, MissingCharactersResolutionsAndTurningMapsMatchARenderingFromScratch) {
    const std::string cjk = FindSystemFont();
    ASSERT_FALSE(cjk.empty());
    ASSERT_EQ(cjk.find("DejaVu"), std::string::npos);
    const std::string mixed = std::string("Cam ") + kGrin + " 01 " + kPlane16 + "\n前门 " + kGrin;
    struct {
        const char *font;
        std::string text;
        int size;
        int rotation;
        int dpi;
    } cases[] = {
        {kDejaVu, kCjkText, 24, 0, 0},   // the Chinese characters are missing from DejaVu Sans
        {cjk.c_str(), kCjkText, 24, 0, 0}, // ... and drawn by the CJK face at the same size
        {kDejaVu, mixed, 24, 90, 0},
        {cjk.c_str(), mixed, 24, 90, 0},
        {kDejaVu, "Camera 01", 16, 0, 0},
        {kDejaVu, "Camera 01", 16, 0, 96},
        {kDejaVu, "Camera 01", 16, 0, 144},
        {cjk.c_str(), "前门 Camera", 16, 45, 96},
    };
    CFromScratch scratch;
    CGlyphCache &cache = CGlyphCache::Instance();
    for (int bounded = 0; bounded < 2; ++bounded) {
        cache.SetBoundsForTest(bounded ? 1 : 0, bounded ? 200 : 0);
        for (int pass = 0; pass < 2; ++pass)
            for (const auto &c : cases)
                scratch.Expect(c.font, c.text, c.size, c.rotation, c.dpi);
    }
    cache.SetBoundsForTest(0, 0);
    // The faces lack these glyphs, yet they hold boxes of ink: a dropped
    // character would leave the two renderings equal.
    const std::string present = std::string("Cam ") + kGrin + " 01 \n " + kGrin;
    EXPECT_NE(Font(kDejaVu, mixed.c_str(), 24).pixels, Font(kDejaVu, present.c_str(), 24).pixels);

    // Twenty sizes turned by 30 degrees, twice round: past any bound of the
    // kept turning maps, each visit of the second round finds its map gone.
    for (int pass = 0; pass < 2; ++pass)
        for (int n = 1; n <= 20; ++n)
            scratch.Expect(kDejaVu, std::string(static_cast<size_t>(n), 'W') + "\nx", 20, 30, 0);
}

// Renderings on several threads at once, with bounds so small that faces are
// dropped and glyphs trimmed while others draw, give the single-threaded pixels.
TEST(Font2BmpCache, ThreadsRenderingTogetherGetTheSamePixels) {
    const std::string cjk = FindSystemFont();
    ASSERT_FALSE(cjk.empty());
    struct TCase {
        const char *font;
        std::string text;
        int size;
        int rotation;
    };
    const std::vector<TCase> cases = {
        {kDejaVu, "Camera 01 2026-12-17 13:00:00", 32, 0},
        {kDejaVu, "Gate north\nSpeed 42 km/h", 20, 90},
        {cjk.c_str(), kCjkText, 24, 0},
        {cjk.c_str(), std::string(kCjkText) + "\n" + kCjkText, 18, 270},
        {kDejaVu, "Camera 01", 24, 45},
    };
    std::vector<TRendered> want;
    for (const TCase &c : cases)
        want.push_back(Reference(c.font, c.text, c.size, c.rotation, CFromScratch::kColor));
    CGlyphCache::Instance().SetBoundsForTest(2, 300);
    const int kThreads = 4;
    const int kRounds = 15;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds * static_cast<int>(cases.size()); ++i) {
                const size_t k = static_cast<size_t>(i + t) % cases.size();
                const TCase &c = cases[k];
                TFont2BmpImage img = {};
                const int rc = Font2Bmp(c.font, c.text.c_str(), CFromScratch::kColor, c.size, c.rotation, 0, &img);
                const bool same = rc == 0 && img.pData && img.nWidth == want[k].width &&
                                  img.nHeight == want[k].height &&
                                  std::equal(want[k].pixels.begin(), want[k].pixels.end(), img.pData);
                wrong += same ? 0 : 1;
                FreeBmp(img.pData);
            }
        });
    for (std::thread &th : threads)
        th.join();
    CGlyphCache::Instance().SetBoundsForTest(0, 0);
    EXPECT_EQ(wrong.load(), 0);
}
