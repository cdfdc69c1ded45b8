/* The text renderer behind Font2Bmp: one object per rendering, drawing
 * with the faces and glyphs of the glyph cache. */
#ifndef RENDIX_CORE_UTIL_FONT2BMP_H
#define RENDIX_CORE_UTIL_FONT2BMP_H

#include "rdxfont2bmp.h"

#include <memory>
#include <string>
#include <vector>

class CCachedFace;

class CFont2Bmp {
public:
    CFont2Bmp() = default;
    ~CFont2Bmp();
    CFont2Bmp(const CFont2Bmp &) = delete;
    CFont2Bmp &operator=(const CFont2Bmp &) = delete;

    int Init(const char *szFontPath, const char *szText, unsigned dwColor, int nFontSize, int nRotation, int nDpi);
    int Process();
    // Process without pixels: the size the result would have, or the same error.
    int Measure(int *pWidth, int *pHeight);
    // Owned by the caller after a successful Process.
    const TFont2BmpImage &Result() const { return m_resimg; }

    // Gives a malloc'ed width x height image, or null with -1 x -1 when the
    // text does not fit the canvas (0 x 0 when an allocation failed). Only
    // the text's part of the canvas is ever made: what the canvas would hold
    // beyond it is never copied out.
    unsigned char *CharInsert2Bmp(int *pWidth, int *pHeight);
    // Nearest-neighbour rotation; null when an allocation failed.
    static unsigned char *RotationBmp(const unsigned char *pImage, int *pWidth, int *pHeight, int nDegrees);

private:
    struct TPlaced;
    // Lays the text out; false when it does not fit the canvas.
    bool Layout(std::vector<TPlaced> *pPlaced, int *pWidth, int *pHeight);
    // CharInsert2Bmp into a buffer of the caller's; false as it gives null.
    bool DrawText(std::vector<unsigned char> *pImage, int *pWidth, int *pHeight);
    void Release();

    std::shared_ptr<CCachedFace> m_pFace;
    unsigned char m_color[3] = {0, 0, 0};
    std::string m_text;
    int m_rotation = 0;
    unsigned char m_alpha = 0;
    int m_maxWidth = 4096;
    int m_maxHeight = 1080;
    TFont2BmpImage m_resimg = {};
};

int RenderTextBitmap(const char *szText, TFont2BmpImage *pOut, const char *szFontPath, unsigned dwColor,
                     int nFontSize, int nRotation, int nDpi);
// First readable font of the preferred families, else a CJK font, else
// DejaVu Sans; empty when fontconfig offers none.
std::string FindSystemFont();
// Folder of the preferred font found through fontconfig, with a trailing '/'.
std::string GetFontsFolder();
std::vector<std::string> SplitString(const std::string &text, const std::string &sep);

#endif
