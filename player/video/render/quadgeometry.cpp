/*
 * Turns a crop and a rotation into the four corners of a quad sized so that the crop alone covers
 * the target and the rest of the picture falls outside it.
 */
#include "video/render/quadgeometry.h"

namespace {

int Trunc(double d)
{
    return static_cast<int>(d);
}

}  // namespace

bool VxQuadGeometry(int nWidth, int nHeight, float fLeft, float fTop, float fRight, float fBottom, int nRotation,
                    TVxQuadCorner aCorner[4])
{
    const double L = fLeft;
    const double T = fTop;
    const double R = fRight;
    const double B = fBottom;
    if (R - L <= 0 || B - T <= 0 || nWidth <= 0 || nHeight <= 0) {
        return false;
    }
    // A quarter turn swaps which crop extent spans the target's width.
    const bool bTurned = nRotation == 90 || nRotation == 270;
    const int qw = Trunc(nWidth * 100.0 / (bTurned ? B - T : R - L));
    const int qh = Trunc(nHeight * 100.0 / (bTurned ? R - L : B - T));
    double fx = L;
    double fy = T;
    // fx and fy are the shares of the turned picture left of and above the crop. At 90 its left
    // edge is the picture's top and its upper edge the picture's right.
    if (nRotation == 90) {
        fx = T;
        fy = 1 - R;
    } else if (nRotation == 180) {
        fx = 1 - R;
        fy = 1 - B;
    } else if (nRotation == 270) {
        fx = 1 - B;
        fy = L;
    }
    // The 50 is half a pixel, as pixel centres are whole numbers. Width 1920 with crop 0.25 to
    // 0.75 gives qw 384000 and x0 -96050: the quad runs from -960.5 to 2879.5, the crop from -0.5
    // to 1919.5.
    const int x0 = Trunc(-fx * qw) - 50;
    const int y0 = Trunc(-fy * qh) - 50;
    static const float s_aafTex[4][4][2] = {
        {{0, 0}, {1, 0}, {1, 1}, {0, 1}},  // 0
        {{1, 0}, {1, 1}, {0, 1}, {0, 0}},  // 90
        {{1, 1}, {0, 1}, {0, 0}, {1, 0}},  // 180
        {{0, 1}, {0, 0}, {1, 0}, {1, 1}},  // 270
    };
    const int nRow = nRotation == 90 ? 1 : nRotation == 180 ? 2 : nRotation == 270 ? 3 : 0;
    const int anX[4] = {x0, x0 + qw, x0 + qw, x0};
    const int anY[4] = {y0, y0, y0 + qh, y0 + qh};
    for (int i = 0; i < 4; ++i) {
        aCorner[i].x = static_cast<float>(anX[i] / 100.0);
        aCorner[i].y = static_cast<float>(anY[i] / 100.0);
        aCorner[i].u = s_aafTex[nRow][i][0];
        aCorner[i].v = s_aafTex[nRow][i][1];
    }
    return true;
}
