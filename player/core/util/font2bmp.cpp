/*
 * Turns UTF-8 text into a bitmap of four bytes per pixel, rotated by a given angle. A rendering
 * goes from Init, which takes a face from the glyph cache, to Process, which lays out and draws
 * the text and then rotates it into a buffer of its own. The face is let go once the text is drawn
 * or measured, so each object serves one rendering. Layout and drawing run under the glyph cache's
 * lock, because placed glyphs are pointers into the cache. Font2Bmp first measures a short sample
 * and renders the real text only when the sample is large enough. Without a font path, fontconfig
 * supplies one.
 */
#include "core/util/font2bmp.h"

#include "core/util/glyphcache.h"
#include "rdxlog.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

const char kModule[] = "FontB";
const double kPi = 3.1415926535;
// Counted in UTF-16 units, so a character above U+FFFF costs two: 127 of them (254 units) pass in
// Layout, 128 (256 units) do not.
const int kMaxLineChars = 255;

// Code points of a UTF-8 line; a broken sequence becomes U+FFFD so that the
// rest of the line still draws. *pUnits counts UTF-16 units.
std::vector<unsigned> DecodeUtf8(const std::string &line, int *pUnits) {
    std::vector<unsigned> out;
    int units = 0;
    size_t i = 0;
    while (i < line.size()) {
        unsigned char b = static_cast<unsigned char>(line[i]);
        unsigned cp = 0xFFFD;
        // Stays 1 for a broken sequence, so decoding resumes at the very next byte: E4 41 gives
        // U+FFFD and then 'A'.
        size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0 || (b & 0xF0) == 0xE0 || (b & 0xF8) == 0xF0) {
            // The lead byte gives the length and its own low bits. E4 B8 AD needs 3 bytes: v
            // starts at 4, becomes 0x138, then 0x4E2D.
            size_t need = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
            unsigned v = b & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
            // Tested before the loop reads on, so a sequence cut off by the end of the line is
            // never read past it.
            bool ok = i + need <= line.size();
            for (size_t k = 1; ok && k < need; ++k) {
                unsigned char c = static_cast<unsigned char>(line[i + k]);
                ok = (c & 0xC0) == 0x80;
                v = (v << 6) | (c & 0x3F);
            }
            // Smallest code point allowed for each length, indexed by need. It refuses overlong
            // forms: C0 80 decodes to 0, below 0x80, and ends as two U+FFFD.
            static const unsigned kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            if (ok && v >= kMin[need] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
                cp = v;
                len = need;
            }
        }
        out.push_back(cp);
        units += cp > 0xFFFF ? 2 : 1;
        i += len;
    }
    *pUnits = units;
    return out;
}

std::string FileOfPattern(FcPattern *pat) {
    FcChar8 *file = nullptr;
    if (FcPatternGetString(pat, FC_FILE, 0, &file) != FcResultMatch || !file)
        return std::string();
    // The string belongs to the pattern, so it is copied before the caller destroys the pattern.
    return reinterpret_cast<const char *>(file);
}

bool Readable(const std::string &path) {
    FILE *f = path.empty() ? nullptr : fopen(path.c_str(), "rb");
    if (!f)
        return false;
    fclose(f);
    return true;
}

// The file of an installed font of exactly this family (fontconfig would
// otherwise substitute any font).
std::string FamilyFile(FcConfig *config, const char *family) {
    std::string path;
    FcPattern *pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
    // FcFontMatch expects a pattern that has been through both the configuration's substitutions
    // and the defaults.
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(config, pat, &result);
    if (match) {
        FcChar8 *got = nullptr;
        // A font may carry several family names, so each is compared, ignoring case. If none is
        // equal, the match is a substitute and path stays empty.
        for (int n = 0; FcPatternGetString(match, FC_FAMILY, n, &got) == FcResultMatch; ++n)
            if (FcStrCmpIgnoreCase(got, reinterpret_cast<const FcChar8 *>(family)) == 0) {
                path = FileOfPattern(match);
                break;
            }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    // An unreadable file counts as not found, which lets FindSystemFont go on to its next choice.
    return Readable(path) ? path : std::string();
}

// The first font, in fontconfig's order for a Chinese sans-serif, that really
// covers Simplified Chinese.
std::string CjkFile(FcConfig *config) {
    std::string path;
    FcPattern *pat = FcNameParse(reinterpret_cast<const FcChar8 *>("sans-serif:lang=zh-cn"));
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    // FcFalse keeps fonts that add no characters to those before them, so the loop below gets to
    // judge them too.
    FcFontSet *set = FcFontSort(config, pat, FcFalse, nullptr, &result);
    for (int i = 0; set && i < set->nfont && path.empty(); ++i) {
        FcLangSet *langs = nullptr;
        // FcLangEqual asks for language and territory both; a font listed only for another Chinese
        // territory is passed over.
        if (FcPatternGetLangSet(set->fonts[i], FC_LANG, 0, &langs) == FcResultMatch &&
            FcLangSetHasLang(langs, reinterpret_cast<const FcChar8 *>("zh-cn")) == FcLangEqual) {
            std::string file = FileOfPattern(set->fonts[i]);
            if (Readable(file))
                path = file;
        }
    }
    if (set)
        FcFontSetDestroy(set);
    FcPatternDestroy(pat);
    return path;
}

} // namespace

// Empty pieces are dropped: "a\n\nb" split at "\n" gives "a" and "b", so blank lines take no
// height in Layout.
std::vector<std::string> SplitString(const std::string &text, const std::string &sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = sep.empty() ? std::string::npos : text.find(sep, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        // Always moves at least one past end, so the loop stops after the last piece. With an
        // empty separator the whole text is one piece.
        start = end + (sep.empty() ? 1 : sep.size());
    }
    return parts;
}

std::string FindSystemFont() {
    static const char *const kFamilies[] = {"SimHei", "Microsoft YaHei", "SimSun", "Tahoma"};
    // A configuration of its own is loaded on each call and destroyed before returning; the path
    // is a copy and outlives it.
    FcConfig *config = FcInitLoadConfigAndFonts();
    if (!config)
        return std::string();
    std::string path;
    for (const char *family : kFamilies)
        if (path.empty())
            path = FamilyFile(config, family);
    if (path.empty())
        path = CjkFile(config);
    if (path.empty())
        path = FamilyFile(config, "DejaVu Sans");
    FcConfigDestroy(config);
    return path;
}

std::string GetFontsFolder() {
    std::string path = FindSystemFont();
    size_t slash = path.rfind('/');
    // The + 1 keeps the slash: "/fonts/a.ttf" gives "/fonts/". An empty path has no slash and
    // gives an empty string.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A glyph at its place: its pen position and line top.
struct CFont2Bmp::TPlaced {
    const TCachedGlyph *pGlyph;
    int x;
    int y;
};

CFont2Bmp::~CFont2Bmp() {
    Release();
    // Frees pixels still owned here. RenderTextBitmap clears pData after handing them over, and
    // free then does nothing.
    free(m_resimg.pData);
}

void CFont2Bmp::Release() { m_pFace.reset(); }

int CFont2Bmp::Init(const char *szFontPath, const char *szText, unsigned dwColor, int nFontSize, int nRotation,
                    int nDpi) {
    int err = 0;
    // A dpi of 0 is taken as 72, where one point is one pixel. On failure FreeType's error is
    // returned as it is and the other fields keep their values.
    m_pFace = CGlyphCache::Instance().Take(szFontPath, nFontSize, nDpi == 0 ? 72u : static_cast<unsigned>(nDpi), &err);
    if (err)
        return err;
    // The lowest byte of dwColor becomes the first byte of a pixel and the highest its alpha:
    // 0x80FF2010 gives 10 20 FF with alpha 80.
    m_color[0] = dwColor & 0xFF;
    m_color[1] = (dwColor >> 8) & 0xFF;
    m_color[2] = (dwColor >> 16) & 0xFF;
    m_alpha = (dwColor >> 24) & 0xFF;
    m_text = szText;
    m_rotation = nRotation;
    m_maxWidth = 4096;
    m_maxHeight = 1080;
    return 0;
}

// Under the cache's lock: the glyphs stay as they are while they are placed and drawn.
bool CFont2Bmp::Layout(std::vector<TPlaced> *pPlaced, int *pWidth, int *pHeight) {
    std::vector<std::string> lines = SplitString(m_text, "\n");
    const int lineHeight = m_pFace->LineHeight();
    int y = 0;
    int textWidth = 0;
    for (const std::string &line : lines) {
        int units = 0;
        std::vector<unsigned> chars = DecodeUtf8(line, &units);
        // Checked before any glyph of the line is loaded. With a line height of 100, ten lines
        // reach 1000 and an eleventh fails, since 1100 is over 1080.
        if (units > kMaxLineChars || y + lineHeight > m_maxHeight)
            return false;
        int x = 0;
        for (unsigned ch : chars) {
            const TCachedGlyph &g = m_pFace->Glyph(ch);
            // A glyph that did not load takes no room, while one that loaded but did not render
            // still advances x and leaves a gap.
            if (!g.bLoaded)
                continue;
            if (x + g.nAdvance > m_maxWidth)
                return false;
            // The address stays good because an unordered_map does not move its elements as it
            // grows, and the cache clears a face's glyphs only under the lock that both callers
            // hold. Measure passes null, as it needs only the size.
            if (g.bRendered && pPlaced)
                pPlaced->push_back({&g, x, y});
            x += g.nAdvance;
        }
        y += lineHeight;
        if (x > textWidth)
            textWidth = x;
    }
    *pWidth = textWidth;
    *pHeight = y;
    return true;
}

bool CFont2Bmp::DrawText(std::vector<unsigned char> *pImage, int *pWidth, int *pHeight) {
    *pWidth = 0;
    *pHeight = 0;
    if (!m_pFace)
        return false;
    // Held until return, since placed points into the cache. Take locks the same non-recursive
    // mutex, so calling it from here would deadlock.
    auto lock = CGlyphCache::Instance().Lock();
    std::vector<TPlaced> placed;
    int textWidth = 0, textHeight = 0;
    if (!Layout(&placed, &textWidth, &textHeight)) {
        Release();
        *pWidth = -1;
        *pHeight = -1;
        return false;
    }
    // The buffer may hold an earlier text, so every byte is cleared. Pixels without ink stay 0,
    // alpha included.
    pImage->assign(static_cast<size_t>(textWidth) * textHeight * 4, 0);
    uint32_t pixel;
    // Built as bytes and copied with memcpy, so the order in memory is the same on any byte order.
    const unsigned char abyPixel[4] = {m_color[0], m_color[1], m_color[2], m_alpha};
    memcpy(&pixel, abyPixel, 4);
    const int ascender = m_pFace->Ascender();
    for (const TPlaced &p : placed) {
        const TCachedGlyph &g = *p.pGlyph;
        // nTop counts up from the baseline, which lies ascender rows below the line's top:
        // ascender 20 and nTop 15 start the first line's glyph at row 5.
        const int top = p.y + ascender - g.nTop;
        const int left = p.x + g.nLeft;
        // Pixels off the text's part of the canvas are the ones never copied out.
        const int c0 = std::max(0, -left);
        // Keeps a glyph from running into the neighbouring row: with textWidth 100 and left 95, an
        // 8 pixel wide glyph draws columns 0 to 4 only.
        const int c1 = std::min(g.nWidth, textWidth - left);
        // A glyph reaching above the image starts at its first visible row: top -3 skips three
        // rows.
        for (int r = std::max(0, -top); r < g.nRows && top + r < textHeight; ++r) {
            const uint8_t *ink = g.abyInk.data() + static_cast<size_t>(r) * g.nWidth;
            unsigned char *row = pImage->data() + (static_cast<size_t>(top + r) * textWidth + left) * 4;
            for (int c = c0; c < c1; ++c)
                if (ink[c])
                    memcpy(row + static_cast<size_t>(c) * 4, &pixel, 4);
        }
    }
    Release();
    *pWidth = textWidth;
    *pHeight = textHeight;
    return true;
}

unsigned char *CFont2Bmp::CharInsert2Bmp(int *pWidth, int *pHeight) {
    std::vector<unsigned char> image;
    if (!DrawText(&image, pWidth, pHeight))
        return nullptr;
    // malloc(0) may return null, so an empty image asks for one byte and null means failure alone.
    unsigned char *out = static_cast<unsigned char *>(malloc(image.empty() ? 1 : image.size()));
    if (!out) {
        *pWidth = 0;
        *pHeight = 0;
        return nullptr;
    }
    memcpy(out, image.data(), image.size());
    return out;
}

namespace {

// Where the turned image takes its pixels: runs of pixels that come from one
// run of a source row, found once per size and angle by the formula itself.
struct TRotationRun {
    size_t nDst; // first destination pixel
    size_t nSrc; // its source pixel
    // In pixels, like both offsets; RotationBmp multiplies all three by 4 to get bytes.
    size_t nLen;
};
struct TRotationMap {
    int nWidth, nHeight, nDegrees; // the source's size and the angle
    int nOutWidth, nOutHeight;
    std::vector<TRotationRun> aRun;
};

// Goes over the destination pixels and turns each one back to its source, so no holes appear as
// they would when pushing source pixels forward. The result depends on size and angle alone, never
// on pixel values, which is what lets it be reused.
std::shared_ptr<const TRotationMap> MakeRotationMap(int width, int height, int nDegrees) {
    auto map = std::make_shared<TRotationMap>();
    map->nWidth = width;
    map->nHeight = height;
    map->nDegrees = nDegrees;
    const double theta = nDegrees * kPi / 180;
    const double s = sin(theta), c = cos(theta);
    // Integer halves drop an odd pixel: a width of 101 gives hw 50 and, at 0 degrees, an output
    // width of 100.
    const int hw = width / 2, hh = height / 2;
    auto T = [](double v) { return static_cast<int>(v); };
    // The box around the turned corners: the longer of the two diagonals' extents, here across and
    // below in height. A 100 x 40 image at 90 degrees gives 40 x 100.
    const int w2 = std::max(std::abs(T(hh * s + hw * c) - T(-hw * c - hh * s)),
                            std::abs(T(hw * c - hh * s) - T(hh * s - hw * c)));
    const int h2 = std::max(std::abs(T(hh * c - hw * s) - T(-hh * c + hw * s)),
                            std::abs(T(-hh * c - hw * s) - T(hh * c + hw * s)));
    map->nOutWidth = w2;
    map->nOutHeight = h2;
    const double phi = (360 - nDegrees) * kPi / 180;
    const double S = sin(phi), C = cos(phi);
    // Rounding to float before truncating absorbs the small error of kPi and sin. At 0 degrees a
    // coordinate meant as 30 can come out as 29.999999996, which would truncate to 29; as a float
    // it is 30.
    auto TF = [](double v) { return static_cast<int>(static_cast<float>(v)); };
    for (int i = 0; i < h2; ++i) {
        const int D = h2 / 2 - i;
        // Rows are written from the last one up, so the output is stored bottom row first. At 0
        // degrees with 40 rows, i = 1 fills row 38 from source row 1.
        const size_t rowStart = static_cast<size_t>(h2 - 1 - i) * w2;
        for (int j = 0; j < w2; ++j) {
            int u = TF(S * D + C * (j - w2 / 2));
            // Keeps the source column inside the image: hw 50 allows u from -49 to 49, columns 1
            // to 99. The test on v does the same for rows. Skipped pixels get no run.
            if (u < 1 - hw || u > hw - 1)
                continue;
            int v = TF(C * D + S * (w2 / 2 - j));
            if (v < 1 - hh || v > hh - 1)
                continue;
            const size_t dst = rowStart + j;
            const size_t src = static_cast<size_t>(hh - v) * width + hw + u;
            if (!map->aRun.empty()) {
                TRotationRun &last = map->aRun.back();
                // A pixel extends the run only when it follows on in both images. At 0 degrees
                // each row is a single run, while slanted angles give many short ones.
                if (last.nDst + last.nLen == dst && last.nSrc + last.nLen == src) {
                    ++last.nLen;
                    continue;
                }
            }
            map->aRun.push_back({dst, src, 1});
        }
    }
    return map;
}

// The maps of the last sizes turned: an OSD text keeps its size while its
// digits change.
std::shared_ptr<const TRotationMap> RotationMap(int width, int height, int nDegrees) {
    static std::mutex s_lock;
    static std::vector<std::shared_ptr<const TRotationMap>> s_maps;
    const size_t kMaps = 16;
    {
        std::lock_guard<std::mutex> g(s_lock);
        for (size_t i = 0; i < s_maps.size(); ++i) {
            const auto &m = s_maps[i];
            if (m->nWidth == width && m->nHeight == height && m->nDegrees == nDegrees) {
                // m refers to the vector's own element, so the pointer is copied before erase
                // removes it.
                auto found = m;
                // Moving a hit to the back keeps the vector in order of use, so the front is the
                // least recently used map when room is needed.
                s_maps.erase(s_maps.begin() + static_cast<long>(i));
                s_maps.push_back(found);
                return found;
            }
        }
    }
    // Built outside the lock so that other threads need not wait. Two threads may build the same
    // map at once; either copy gives the same result.
    auto map = MakeRotationMap(width, height, nDegrees);
    std::lock_guard<std::mutex> g(s_lock);
    if (s_maps.size() >= kMaps)
        s_maps.erase(s_maps.begin());
    s_maps.push_back(map);
    return map;
}

} // namespace

unsigned char *CFont2Bmp::RotationBmp(const unsigned char *pImage, int *pWidth, int *pHeight, int nDegrees) {
    // The shared pointer keeps the map alive during the copy even if another thread pushes it out
    // of the list. The size arguments are still the source's here and change only on success.
    const auto map = RotationMap(*pWidth, *pHeight, nDegrees);
    const size_t outBytes = static_cast<size_t>(map->nOutWidth) * map->nOutHeight * 4;
    // Zeroed, because pixels that no run covers must stay transparent.
    unsigned char *out = static_cast<unsigned char *>(calloc(outBytes ? outBytes : 1, 1));
    if (!out) {
        RdxPrintLog(RDX_LOG_ERROR, kModule, "<CFont2Bmp::RotationBmp> desBuf malloc fail");
        return nullptr;
    }
    for (const TRotationRun &r : map->aRun)
        memcpy(out + r.nDst * 4, pImage + r.nSrc * 4, r.nLen * 4);
    *pWidth = map->nOutWidth;
    *pHeight = map->nOutHeight;
    return out;
}

int CFont2Bmp::Process() {
    if (m_text.empty()) {
        RdxPrintLog(RDX_LOG_ERROR, kModule, "error:没有有效字符!");
        Release();
        return 1;
    }
    // The text's image is drawn into a buffer this thread keeps, so that
    // steady OSD texts reuse its memory rather than fault it in again.
    static thread_local std::vector<unsigned char> t_image;
    int width = 0, height = 0;
    if (!DrawText(&t_image, &width, &height)) {
        RdxPrintLog(RDX_LOG_ERROR, kModule, "<CFont2Bmp::Process> CharInsert2Bmp malloc fail: %d %d", width, height);
        // -1 x -1 is DrawText's mark for a text beyond the limits and gives 46; a missing face
        // leaves 0 x 0 and gives 6.
        return width == -1 && height == -1 ? 46 : 6;
    }
    unsigned char *rotated = RotationBmp(t_image.data(), &width, &height, m_rotation);
    // A large text's buffer is not kept.
    if (t_image.capacity() > (4u << 20))
        std::vector<unsigned char>().swap(t_image);
    if (!rotated) {
        RdxPrintLog(RDX_LOG_ERROR, kModule, "<CFont2Bmp::Process> RotationBmp malloc fail");
        return 6;
    }
    // The rotated image is the result's pixels as they are.
    m_resimg.pData = rotated;
    // RotationBmp has replaced width and height with the rotated size.
    m_resimg.nWidth = width;
    m_resimg.nHeight = height;
    m_resimg.nSize = static_cast<int32_t>(static_cast<size_t>(width) * height * 4);
    m_resimg.nBytes = 4;
    return 0;
}

int CFont2Bmp::Measure(int *pWidth, int *pHeight) {
    if (m_text.empty()) {
        RdxPrintLog(RDX_LOG_ERROR, kModule, "error:没有有效字符!");
        Release();
        return 1;
    }
    int width = 0, height = 0;
    bool fits = false;
    if (m_pFace) {
        // The lock covers Layout alone. Glyphs are loaded and rendered even for measuring, so a
        // later drawing with the same face finds them ready.
        auto lock = CGlyphCache::Instance().Lock();
        fits = Layout(nullptr, &width, &height);
    }
    Release();
    if (!fits) {
        RdxPrintLog(RDX_LOG_ERROR, kModule, "<CFont2Bmp::Process> CharInsert2Bmp malloc fail: %d %d", -1, -1);
        return 46;
    }
    // The size RotationBmp gives.
    const double theta = m_rotation * kPi / 180;
    // The same formula as in MakeRotationMap. Change both together, or the measured size will
    // differ from the rendered one.
    const double s = sin(theta), c = cos(theta);
    const int hw = width / 2, hh = height / 2;
    auto T = [](double v) { return static_cast<int>(v); };
    const int w = std::max(std::abs(T(hh * s + hw * c) - T(-hw * c - hh * s)),
                           std::abs(T(hw * c - hh * s) - T(hh * s - hw * c)));
    const int h = std::max(std::abs(T(hh * c - hw * s) - T(-hh * c + hw * s)),
                           std::abs(T(-hh * c - hw * s) - T(hh * c + hw * s)));
    *pWidth = w;
    *pHeight = h;
    return 0;
}

// Returns 0, 36 for null text, 61 when there is no font path, FreeType's error from Init, or the
// code of Process. pOut is written only on success, and its pixels are then the caller's to
// release with FreeBmp.
int RenderTextBitmap(const char *szText, TFont2BmpImage *pOut, const char *szFontPath, unsigned dwColor,
                     int nFontSize, int nRotation, int nDpi) {
    if (!szText)
        return 36;
    // Only a null path starts the search; an empty string is kept and ends in 61.
    std::string path = szFontPath ? std::string(szFontPath) : FindSystemFont();
    if (path.empty())
        return 61;
    CFont2Bmp font;
    int err = font.Init(path.c_str(), szText, dwColor, nFontSize, nRotation, nDpi);
    if (err)
        return err;
    err = font.Process();
    if (err)
        return err;
    *pOut = font.Result();
    // The pixels now belong to the caller.
    const_cast<TFont2BmpImage &>(font.Result()).pData = nullptr;
    return 0;
}

// RenderTextBitmap's steps and errors without the pixels: the size only.
static int MeasureTextBitmap(const char *szText, TFont2BmpImage *pOut, const char *szFontPath, unsigned dwColor,
                             int nFontSize, int nRotation, int nDpi) {
    std::string path = szFontPath ? std::string(szFontPath) : FindSystemFont();
    if (path.empty())
        return 61;
    CFont2Bmp font;
    int err = font.Init(path.c_str(), szText, dwColor, nFontSize, nRotation, nDpi);
    if (err)
        return err;
    return font.Measure(&pOut->nWidth, &pOut->nHeight);
}

RDX_API int Font2Bmp(const char *szFontPath, const char *szText, unsigned dwColor, int nFontSize, int nRotation,
                     int nDpi, TFont2BmpImage *pOut) {
    TFont2BmpImage probe = {};
    // The sample is measured unrotated, so the angle cannot affect the size test. A bad font path
    // or size is reported here, before the real text is touched.
    int err = MeasureTextBitmap("12", &probe, szFontPath, dwColor, nFontSize, 0, nDpi);
    if (err)
        return err;
    RdxPrintLog(RDX_LOG_INFO, kModule, "<%s> %dx%d dpi: %d", "Font2Bmp", probe.nWidth, probe.nHeight, nDpi);
    if (probe.nWidth <= 10 || probe.nHeight <= 10) {
        RdxPrintLog(RDX_LOG_INFO, kModule, "<%s> %dx%d too small less than %dx%d", "Font2Bmp", probe.nWidth,
                    probe.nHeight, 10, 10);
        // pOut is left unwritten although the result is 0: a sample of 18 x 10 already ends here,
        // as both sides must exceed 10.
        return 0;
    }
    if (pOut)
        RenderTextBitmap(szText, pOut, szFontPath, dwColor, nFontSize, nRotation, nDpi);
    return 0;
}

// Matches the calloc in RotationBmp, so pixels are released by the allocator that made them.
RDX_API void FreeBmp(void *pData) { free(pData); }
