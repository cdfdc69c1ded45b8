/* Where the textured picture lies on the back buffer: a quad in window
 * pixels (pixel centres at whole numbers, y down) scaled and moved so that
 * the crop fills the target, with texture corners per rotation. */
#ifndef RENDIX_VIDEO_RENDER_QUADGEOMETRY_H
#define RENDIX_VIDEO_RENDER_QUADGEOMETRY_H

#include <stdint.h>

/* Vertex layouts of the picture and OSD quads, as the buffers hold them. */
struct TVxYuvVertex {
    float x, y, z, rhw;
    uint32_t dwColour;
    float afTex[6]; /* three equal pairs, one per plane */
};
struct TVxRgbVertex {
    float x, y, z, rhw;
    uint32_t dwColour;
    float u, v;
};
static_assert(sizeof(TVxYuvVertex) == 44, "YUV vertex layout");
static_assert(sizeof(TVxRgbVertex) == 28, "RGB vertex layout");

/* One corner: position and texture coordinate. */
struct TVxQuadCorner {
    float x, y, u, v;
};

/* Corners top-left, top-right, bottom-right, bottom-left for a target of
 * nWidth x nHeight, crop fractions and rotation (90, 180, 270; any other
 * value is 0). Sizes and corner in hundredths of a pixel, truncated at each
 * step. False for an empty crop. */
bool VxQuadGeometry(int nWidth, int nHeight, float fLeft, float fTop, float fRight, float fBottom, int nRotation,
                    TVxQuadCorner aCorner[4]);

#endif
