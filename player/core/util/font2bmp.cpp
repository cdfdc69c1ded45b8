#include "core/util/font2bmp.h"

#include "rdxlog.h"

#include <fontconfig/fontconfig.h>
#include FT_GLYPH_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char kModule[] = "FontB";
const double kPi = 3.1415926535;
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
        size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0 || (b & 0xF0) == 0xE0 || (b & 0xF8) == 0xF0) {
            size_t need = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
            unsigned v = b & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
            bool ok = i + need <= line.size();
            for (size_t k = 1; ok && k < need; ++k) {
                unsigned char c = static_cast<unsigned char>(line[i + k]);
                ok = (c & 0xC0) == 0x80;
                v = (v << 6) | (c & 0x3F);
            }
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
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(config, pat, &result);
    if (match) {
        FcChar8 *got = nullptr;
        for (int n = 0; FcPatternGetString(match, FC_FAMILY, n, &got) == FcResultMatch; ++n)
            if (FcStrCmpIgnoreCase(got, reinterpret_cast<const FcChar8 *>(family)) == 0) {
                path = FileOfPattern(match);
                break;
            }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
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
    FcFontSet *set = FcFontSort(config, pat, FcFalse, nullptr, &result);
    for (int i = 0; set && i < set->nfont && path.empty(); ++i) {
        FcLangSet *langs = nullptr;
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

std::vector<std::string> SplitString(const std::string &text, const std::string &sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = sep.empty() ? std::string::npos : text.find(sep, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + (sep.empty() ? 1 : sep.size());
    }
    return parts;
}

std::string FindSystemFont() {
    static const char *const kFamilies[] = {"SimHei", "Microsoft YaHei", "SimSun", "Tahoma"};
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
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

CFont2Bmp::~CFont2Bmp() {
    Release();
    free(m_resimg.pData);
}

void CFont2Bmp::Release() {
    if (m_face)
        FT_Done_Face(m_face);
    if (m_library)
        FT_Done_FreeType(m_library);
    m_face = nullptr;
    m_library = nullptr;
}

int CFont2Bmp::Init(const char *szFontPath, const char *szText, unsigned dwColor, int nFontSize, int nRotation,
                    int nDpi) {
    int err = FT_Init_FreeType(&m_library);
    if (err)
        return err;
    err = FT_New_Face(m_library, szFontPath, 0, &m_face);
    if (err)
        return err;
    FT_UInt dpi = nDpi == 0 ? 72 : static_cast<FT_UInt>(nDpi);
    err = FT_Set_Char_Size(m_face, static_cast<FT_F26Dot6>(nFontSize) * 64, static_cast<FT_F26Dot6>(nFontSize) * 64,
                           dpi, dpi);
    if (err)
        return err;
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

unsigned char *CFont2Bmp::CharInsert2Bmp(int *pWidth, int *pHeight) {
    *pWidth = 0;
    *pHeight = 0;
    std::vector<std::string> lines = SplitString(m_text, "\n");
    size_t canvasBytes = static_cast<size_t>(m_maxWidth) * m_maxHeight * 4;
    unsigned char *canvas = static_cast<unsigned char *>(calloc(canvasBytes, 1));
    if (!canvas) {
        RdxPrintLog(RDX_LOG_ERROR, kModule, "<CFont2Bmp::CharInsert2Bmp> arrayColor malloc fail");
        Release();
        return nullptr;
    }
    const int lineHeight = static_cast<int>(m_face->size->metrics.height / 64);
    const int ascender = static_cast<int>(m_face->size->metrics.ascender / 64);
    int y = 0;
    int textWidth = 0;
    bool fits = true;
    for (const std::string &line : lines) {
        int units = 0;
        std::vector<unsigned> chars = DecodeUtf8(line, &units);
        if (units > kMaxLineChars || y + lineHeight > m_maxHeight) {
            fits = false;
            break;
        }
        int x = 0;
        for (unsigned ch : chars) {
            FT_UInt index = FT_Get_Char_Index(m_face, ch);
            if (FT_Load_Glyph(m_face, index, FT_LOAD_DEFAULT))
                continue;
            FT_Glyph glyph = nullptr;
            if (FT_Get_Glyph(m_face->glyph, &glyph))
                continue;
            int advance = static_cast<int>(m_face->glyph->advance.x / 64);
            if (x + advance > m_maxWidth) {
                FT_Done_Glyph(glyph);
                fits = false;
                break;
            }
            if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
                FT_BitmapGlyph bmp = reinterpret_cast<FT_BitmapGlyph>(glyph);
                const FT_Bitmap &b = bmp->bitmap;
                int top = y + ascender - bmp->top;
                int left = x + bmp->left;
                for (unsigned r = 0; r < b.rows; ++r) {
                    int cy = top + static_cast<int>(r);
                    if (cy < 0 || cy >= m_maxHeight)
                        continue;
                    const unsigned char *src = b.buffer + static_cast<long>(r) * b.pitch;
                    for (unsigned c = 0; c < b.width; ++c) {
                        int cx = left + static_cast<int>(c);
                        if (!src[c] || cx < 0 || cx >= m_maxWidth)
                            continue;
                        unsigned char *px = canvas + (static_cast<size_t>(cy) * m_maxWidth + cx) * 4;
                        px[0] = m_color[0];
                        px[1] = m_color[1];
                        px[2] = m_color[2];
                        px[3] = m_alpha;
                    }
                }
            }
            FT_Done_Glyph(glyph);
            x += advance;
        }
        if (!fits)
            break;
        y += lineHeight;
        if (x > textWidth)
            textWidth = x;
    }
    Release();
    unsigned char *image = nullptr;
    if (!fits) {
        *pWidth = -1;
        *pHeight = -1;
    } else {
        size_t bytes = static_cast<size_t>(textWidth) * y * 4;
        image = static_cast<unsigned char *>(malloc(bytes ? bytes : 1));
        if (image) {
            for (int r = 0; r < y; ++r)
                memcpy(image + static_cast<size_t>(r) * textWidth * 4, canvas + static_cast<size_t>(r) * m_maxWidth * 4,
                       static_cast<size_t>(textWidth) * 4);
            *pWidth = textWidth;
            *pHeight = y;
        }
    }
    free(canvas);
    return image;
}

unsigned char *CFont2Bmp::RotationBmp(const unsigned char *pImage, int *pWidth, int *pHeight, int nDegrees) {
    const int width = *pWidth;
    const int height = *pHeight;
    size_t inBytes = static_cast<size_t>(width) * height * 4;
    unsigned char *in = static_cast<unsigned char *>(malloc(inBytes ? inBytes : 1));
    if (!in) {
        RdxPrintLog(RDX_LOG_ERROR, kModule, "<CFont2Bmp::RotationBmp> in_data malloc fail");
        return nullptr;
    }
    memcpy(in, pImage, inBytes);
    const double theta = nDegrees * kPi / 180;
    const double s = sin(theta), c = cos(theta);
    const int hw = width / 2, hh = height / 2;
    auto T = [](double v) { return static_cast<int>(v); };
    const int w2 = std::max(std::abs(T(hh * s + hw * c) - T(-hw * c - hh * s)),
                            std::abs(T(hw * c - hh * s) - T(hh * s - hw * c)));
    const int h2 = std::max(std::abs(T(hh * c - hw * s) - T(-hh * c + hw * s)),
                            std::abs(T(-hh * c - hw * s) - T(hh * c + hw * s)));
    size_t outBytes = static_cast<size_t>(w2) * h2 * 4;
    unsigned char *out = static_cast<unsigned char *>(calloc(outBytes ? outBytes : 1, 1));
    if (!out) {
        RdxPrintLog(RDX_LOG_ERROR, kModule, "<CFont2Bmp::RotationBmp> desBuf malloc fail");
        free(in);
        return nullptr;
    }
    const double phi = (360 - nDegrees) * kPi / 180;
    const double S = sin(phi), C = cos(phi);
    auto TF = [](double v) { return static_cast<int>(static_cast<float>(v)); };
    for (int i = 0; i < h2; ++i) {
        const int D = h2 / 2 - i;
        unsigned char *row = out + static_cast<size_t>(h2 - 1 - i) * w2 * 4;
        for (int j = 0; j < w2; ++j) {
            int u = TF(S * D + C * (j - w2 / 2));
            if (u < 1 - hw || u > hw - 1)
                continue;
            int v = TF(C * D + S * (w2 / 2 - j));
            if (v < 1 - hh || v > hh - 1)
                continue;
            memcpy(row + static_cast<size_t>(j) * 4, in + (static_cast<size_t>(hh - v) * width + hw + u) * 4, 4);
        }
    }
    free(in);
    *pWidth = w2;
    *pHeight = h2;
    return out;
}

int CFont2Bmp::Process() {
    if (m_text.empty()) {
        RdxPrintLog(RDX_LOG_ERROR, kModule, "error:没有有效字符!");
        Release();
        return 1;
    }
    int width = 0, height = 0;
    unsigned char *image = CharInsert2Bmp(&width, &height);
    if (!image) {
        RdxPrintLog(RDX_LOG_ERROR, kModule, "<CFont2Bmp::Process> CharInsert2Bmp malloc fail: %d %d", width, height);
        return width == -1 && height == -1 ? 46 : 6;
    }
    unsigned char *rotated = RotationBmp(image, &width, &height, m_rotation);
    free(image);
    if (!rotated) {
        RdxPrintLog(RDX_LOG_ERROR, kModule, "<CFont2Bmp::Process> RotationBmp malloc fail");
        return 6;
    }
    size_t bytes = static_cast<size_t>(width) * height * 4;
    m_resimg.pData = static_cast<unsigned char *>(malloc(bytes ? bytes : 1));
    if (!m_resimg.pData) {
        RdxPrintLog(RDX_LOG_ERROR, kModule, "<CFont2Bmp::Process> m_resimg.imgdata malloc fail");
        free(rotated);
        return 6;
    }
    memcpy(m_resimg.pData, rotated, bytes);
    free(rotated);
    m_resimg.nWidth = width;
    m_resimg.nHeight = height;
    m_resimg.nSize = static_cast<int32_t>(bytes);
    m_resimg.nBytes = 4;
    return 0;
}

int RenderTextBitmap(const char *szText, TFont2BmpImage *pOut, const char *szFontPath, unsigned dwColor,
                     int nFontSize, int nRotation, int nDpi) {
    if (!szText)
        return 36;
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

RDX_API int Font2Bmp(const char *szFontPath, const char *szText, unsigned dwColor, int nFontSize, int nRotation,
                     int nDpi, TFont2BmpImage *pOut) {
    TFont2BmpImage probe = {};
    int err = RenderTextBitmap("12", &probe, szFontPath, dwColor, nFontSize, 0, nDpi);
    free(probe.pData);
    if (err)
        return err;
    RdxPrintLog(RDX_LOG_INFO, kModule, "<%s> %dx%d dpi: %d", "Font2Bmp", probe.nWidth, probe.nHeight, nDpi);
    if (probe.nWidth <= 10 || probe.nHeight <= 10) {
        RdxPrintLog(RDX_LOG_INFO, kModule, "<%s> %dx%d too small less than %dx%d", "Font2Bmp", probe.nWidth,
                    probe.nHeight, 10, 10);
        return 0;
    }
    if (pOut)
        RenderTextBitmap(szText, pOut, szFontPath, dwColor, nFontSize, nRotation, nDpi);
    return 0;
}

RDX_API void FreeBmp(void *pData) { free(pData); }
