/* Faces and rendered glyphs kept between OSD text renderings. A face is
 * opened once per font file, size and dpi; each glyph is loaded and
 * rendered once and then only copied. The file's identity (device, inode,
 * size, change time) is part of the key, so a font replaced on disk is opened
 * again. Bounded: a few faces, each with a limited number of glyph bytes. */
#ifndef RENDIX_CORE_UTIL_GLYPHCACHE_H
#define RENDIX_CORE_UTIL_GLYPHCACHE_H

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

/* One glyph as FreeType loaded and rendered it. */
struct TCachedGlyph {
    bool bLoaded = false;   /* FT_Load_Glyph and FT_Get_Glyph succeeded */
    bool bRendered = false; /* FT_Glyph_To_Bitmap succeeded */
    int nAdvance = 0;       /* advance x / 64 */
    int nLeft = 0;
    int nTop = 0;
    int nWidth = 0;
    int nRows = 0;
    std::vector<uint8_t> abyInk; /* nWidth x nRows, 1 where the bitmap byte is not 0 */
};

/* One face at one size; use it only while holding the cache's lock. */
class CCachedFace {
public:
    CCachedFace() = default;
    ~CCachedFace();
    CCachedFace(const CCachedFace &) = delete;
    CCachedFace &operator=(const CCachedFace &) = delete;

    /* FreeType's error of the three steps, or 0. */
    int Open(const char *szPath, int nFontSize, unsigned nDpi);
    int LineHeight() const { return m_nLineHeight; }
    int Ascender() const { return m_nAscender; }
    /* The glyph of a code point, loaded and rendered on first use. */
    const TCachedGlyph &Glyph(unsigned nCodePoint);

private:
    friend class CGlyphCache;
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    int m_nLineHeight = 0;
    int m_nAscender = 0;
    size_t m_nInkBytes = 0;
    std::unordered_map<unsigned, TCachedGlyph> m_mapGlyph;
};

class CGlyphCache {
public:
    static CGlyphCache &Instance();

    /* The face of that file, size and dpi (opened now when it is not kept),
     * or null with FreeType's error. */
    std::shared_ptr<CCachedFace> Take(const char *szPath, int nFontSize, unsigned nDpi, int *pnError);
    /* Held while a rendering reads a face's glyphs. */
    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(m_tLock); }

    /* Tests only: smaller bounds, so that their texts cross them; 0 restores the defaults. */
    void SetBoundsForTest(size_t nFaces, size_t nInkBytesPerFace);
    /* Faces opened (cache misses) so far. */
    unsigned long FacesOpened() const { return m_nOpened; }

private:
    struct TEntry {
        std::string strPath;
        std::string strIdentity;
        int nFontSize;
        unsigned nDpi;
        std::shared_ptr<CCachedFace> pFace;
        unsigned long nLastUse;
    };
    std::mutex m_tLock;
    std::vector<TEntry> m_aEntry;
    unsigned long m_nUse = 0;
    unsigned long m_nOpened = 0;
    size_t m_nMaxFaces = 0;
    size_t m_nMaxInkBytes = 0;
};

#endif
