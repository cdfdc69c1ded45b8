// Font2Bmp per call (a one-line and a five-line OSD text at a 1080p picture's
// dpi, 72) beside plain FreeType drawing the same texts into a bitmap of the
// same size (width x lines x line height, 4 bytes a pixel, zero-filled, same
// flat-colour rule), in one run, taking turns at going first. The reference
// keeps its library and face open from call to call, as a program drawing
// many texts would; it loads and renders every glyph of every call.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <cstring>
#include <vector>

#include "benchvs.h"
#include "rdxfont2bmp.h"

namespace {

const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const int kSize = 32;
const unsigned kColor = 0xFFFFFFFF;

// The reference: one library and face for the whole run.
class CPlainFreeType {
public:
    CPlainFreeType()
    {
        m_bOk = FT_Init_FreeType(&m_lib) == 0 && FT_New_Face(m_lib, kFont, 0, &m_face) == 0 &&
                FT_Set_Char_Size(m_face, kSize * 64, kSize * 64, 72, 72) == 0;
    }
    ~CPlainFreeType()
    {
        if (m_face != nullptr)
            FT_Done_Face(m_face);
        if (m_lib != nullptr)
            FT_Done_FreeType(m_lib);
    }
    bool Ok() const { return m_bOk; }

    void Draw(const char *szText)
    {
        const int lineHeight = static_cast<int>(m_face->size->metrics.height / 64);
        const int ascender = static_cast<int>(m_face->size->metrics.ascender / 64);
        int width = 0, lines = 0, x = 0;
        for (const char *p = szText;; ++p) {
            if (*p == '\n' || *p == '\0') {
                width = x > width ? x : width;
                lines += x > 0;
                x = 0;
                if (!*p)
                    break;
                continue;
            }
            if (FT_Load_Char(m_face, static_cast<unsigned char>(*p), FT_LOAD_DEFAULT) == 0)
                x += static_cast<int>(m_face->glyph->advance.x / 64);
        }
        std::vector<uint32_t> buf(static_cast<size_t>(width) * lineHeight * lines);
        int y = 0;
        x = 0;
        for (const char *p = szText; *p; ++p) {
            if (*p == '\n') {
                y += x > 0 ? lineHeight : 0;
                x = 0;
                continue;
            }
            if (FT_Load_Char(m_face, static_cast<unsigned char>(*p), FT_LOAD_RENDER))
                continue;
            const FT_Bitmap &b = m_face->glyph->bitmap;
            for (unsigned r = 0; r < b.rows; ++r) {
                int cy = y + ascender - m_face->glyph->bitmap_top + static_cast<int>(r);
                for (unsigned c = 0; c < b.width; ++c) {
                    int cx = x + m_face->glyph->bitmap_left + static_cast<int>(c);
                    if (b.buffer[r * b.pitch + c] && cx >= 0 && cx < width && cy >= 0 && cy < lineHeight * lines)
                        buf[static_cast<size_t>(cy) * width + cx] = kColor;
                }
            }
            x += static_cast<int>(m_face->glyph->advance.x / 64);
        }
        benchmark::DoNotOptimize(buf.data());
    }

private:
    FT_Library m_lib = nullptr;
    FT_Face m_face = nullptr;
    bool m_bOk = false;
};

void Run(benchmark::State &state, const char *szText) {
    auto ours = [szText] {
        TFont2BmpImage img = {};
        Font2Bmp(kFont, szText, kColor, kSize, 0, 72, &img);
        benchmark::DoNotOptimize(img.pData);
        FreeBmp(img.pData);
    };
    CPlainFreeType ref;
    if (!ref.Ok()) {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    benchvs::RunBeside(state, 1, "calls_per_s", "freetype", 1, ours, [&] { ref.Draw(szText); });
}

void BM_Font2BmpOneLine(benchmark::State &state) { Run(state, "Camera 01 2026-12-17 13:00:00"); }
BENCHMARK(BM_Font2BmpOneLine)->UseManualTime()->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.1);

void BM_Font2BmpFiveLines(benchmark::State &state) {
    Run(state, "Camera 01\nGate north\n2026-12-17 13:00:00\nSpeed 42 km/h\nOperator A");
}
BENCHMARK(BM_Font2BmpFiveLines)->UseManualTime()->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.1);

} // namespace

BENCHMARK_MAIN();
