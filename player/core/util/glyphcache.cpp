/*
 * Keeps FreeType faces open and their glyphs rendered, so that repeated texts skip both steps.
 * Take finds a face by path, file identity, size and dpi, or opens one and drops the least
 * recently used beyond the bound. Glyph fills the face's own map on demand. Take locks for itself,
 * but Glyph relies on its caller holding the same lock, since Take may clear that map.
 */
#include "core/util/glyphcache.h"

#include FT_GLYPH_H

#include <sys/stat.h>

#include <algorithm>

namespace {
const size_t kMaxFaces = 8;
const size_t kMaxInkBytesPerFace = 4u << 20;

// The file as it is on disk now; empty when it cannot be looked at (then
// nothing is kept).
std::string FileIdentity(const char *szPath)
{
    struct stat st;
    if (stat(szPath, &st) != 0) {
        return std::string();
    }
    // The nanosecond times and the inode tell a replaced file apart even when its size is
    // unchanged.
    return std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' + std::to_string(st.st_size) + ':' +
           std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec) + ':' +
           std::to_string(st.st_ctim.tv_sec) + '.' + std::to_string(st.st_ctim.tv_nsec);
}
}  // namespace

CCachedFace::~CCachedFace()
{
    // The face goes first: FT_Done_FreeType also destroys the library's remaining faces, which
    // would leave m_face dangling.
    if (m_face != nullptr) {
        FT_Done_Face(m_face);
    }
    if (m_library != nullptr) {
        FT_Done_FreeType(m_library);
    }
}

int CCachedFace::Open(const char *szPath, int nFontSize, unsigned nDpi)
{
    int nErr = FT_Init_FreeType(&m_library);
    if (nErr == 0) {
        nErr = FT_New_Face(m_library, szPath, 0, &m_face);
    }
    if (nErr == 0) {
        // FreeType takes the size in 1/64 points, so 24 is passed as 1536.
        nErr = FT_Set_Char_Size(m_face, static_cast<FT_F26Dot6>(nFontSize) * 64,
                                static_cast<FT_F26Dot6>(nFontSize) * 64, nDpi, nDpi);
    }
    if (nErr == 0) {
        // Metrics are in 1/64 pixels and the fraction is dropped: 1810 gives 28.
        m_nLineHeight = static_cast<int>(m_face->size->metrics.height / 64);
        m_nAscender = static_cast<int>(m_face->size->metrics.ascender / 64);
    }
    return nErr;
}

const TCachedGlyph &CCachedFace::Glyph(unsigned nCodePoint)
{
    auto it = m_mapGlyph.find(nCodePoint);
    if (it != m_mapGlyph.end()) {
        return it->second;
    }
    // The entry exists before loading, so a failure is remembered too and not retried until the
    // map is cleared.
    TCachedGlyph &g = m_mapGlyph[nCodePoint];
    // A character the font lacks gives index 0, the font's own missing-glyph shape, which is drawn
    // like any other.
    FT_UInt nIndex = FT_Get_Char_Index(m_face, nCodePoint);
    FT_Glyph glyph = nullptr;
    if (FT_Load_Glyph(m_face, nIndex, FT_LOAD_DEFAULT) != 0 || FT_Get_Glyph(m_face->glyph, &glyph) != 0) {
        return g;
    }
    g.bLoaded = true;
    g.nAdvance = static_cast<int>(m_face->glyph->advance.x / 64);
    // The final 1 destroys the outline once the bitmap replaces it; on failure glyph is still the
    // outline. Either way one FT_Done_Glyph below frees what is left.
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
        const FT_BitmapGlyph bmp = reinterpret_cast<FT_BitmapGlyph>(glyph);
        const FT_Bitmap &b = bmp->bitmap;
        g.bRendered = true;
        g.nLeft = bmp->left;
        g.nTop = bmp->top;
        g.nWidth = static_cast<int>(b.width);
        g.nRows = static_cast<int>(b.rows);
        g.abyInk.resize(static_cast<size_t>(b.width) * b.rows);
        for (unsigned r = 0; r < b.rows; ++r) {
            // Rows are pitch bytes apart, which can be more than the width because of padding.
            const unsigned char *src = b.buffer + static_cast<long>(r) * b.pitch;
            for (unsigned c = 0; c < b.width; ++c) {
                // Any coverage counts as full ink, 1 as much as 255, so edges are drawn hard,
                // without blending.
                g.abyInk[static_cast<size_t>(r) * b.width + c] = src[c] != 0 ? 1 : 0;
            }
        }
        m_nInkBytes += g.abyInk.size();
    }
    FT_Done_Glyph(glyph);
    return g;
}

CGlyphCache &CGlyphCache::Instance()
{
    static CGlyphCache s_tCache;
    return s_tCache;
}

void CGlyphCache::SetBoundsForTest(size_t nFaces, size_t nInkBytesPerFace)
{
    std::lock_guard<std::mutex> g(m_tLock);
    m_nMaxFaces = nFaces;
    m_nMaxInkBytes = nInkBytesPerFace;
}

std::shared_ptr<CCachedFace> CGlyphCache::Take(const char *szPath, int nFontSize, unsigned nDpi, int *pnError)
{
    std::lock_guard<std::mutex> g(m_tLock);
    const size_t nMaxFaces = m_nMaxFaces != 0 ? m_nMaxFaces : kMaxFaces;
    const size_t nMaxInk = m_nMaxInkBytes != 0 ? m_nMaxInkBytes : kMaxInkBytesPerFace;
    const std::string strIdentity = FileIdentity(szPath);
    ++m_nUse;
    for (TEntry &t : m_aEntry) {
        if (!strIdentity.empty() && t.strPath == szPath && t.strIdentity == strIdentity &&
            t.nFontSize == nFontSize && t.nDpi == nDpi) {
            // Trimmed here, between renderings, never while one holds its glyphs.
            if (t.pFace->m_nInkBytes > nMaxInk) {
                t.pFace->m_mapGlyph.clear();
                t.pFace->m_nInkBytes = 0;
            }
            t.nLastUse = m_nUse;
            *pnError = 0;
            return t.pFace;
        }
    }
    std::shared_ptr<CCachedFace> pFace = std::make_shared<CCachedFace>();
    ++m_nOpened;
    *pnError = pFace->Open(szPath, nFontSize, nDpi);
    if (*pnError != 0) {
        // A face that failed to open is not kept, so the next call tries again.
        return nullptr;
    }
    if (strIdentity.empty()) {
        return pFace;  // used for this rendering only
    }
    // Faces of the same path whose file has changed go, then the least used beyond the bound.
    m_aEntry.erase(std::remove_if(m_aEntry.begin(), m_aEntry.end(),
                                  [&](const TEntry &t) { return t.strPath == szPath && t.strIdentity != strIdentity; }),
                   m_aEntry.end());
    // Makes room before the push: with a bound of 8, a ninth face pushes one out. Only the cache's
    // reference goes; a rendering still holding the face keeps it alive.
    while (m_aEntry.size() >= nMaxFaces) {
        m_aEntry.erase(std::min_element(m_aEntry.begin(), m_aEntry.end(), [](const TEntry &a, const TEntry &b) {
            return a.nLastUse < b.nLastUse;
        }));
    }
    m_aEntry.push_back({szPath, strIdentity, nFontSize, nDpi, pFace, m_nUse});
    return pFace;
}
