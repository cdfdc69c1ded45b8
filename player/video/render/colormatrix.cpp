/*
 * Builds the single matrix that applies saturation and hue to a colour. VxHueMatrices supplies the
 * fixed pair of rotations that VxColorMatrix takes as tPre and tPost, and every product goes
 * through VxMatrixMultiply.
 */
#include "video/render/colormatrix.h"

#include <math.h>
#include <string.h>

namespace {

const float kDegToRad = 0.017453292f;

}  // namespace

void VxMatrixIdentity(TVxMatrix *pOut)
{
    memset(pOut, 0, sizeof(*pOut));
    for (int i = 0; i < 4; ++i) {
        pOut->m[i][i] = 1.0f;
    }
}

void VxMatrixMultiply(TVxMatrix *pOut, const TVxMatrix &a, const TVxMatrix &b)
{
    // Collected in a temporary because callers here pass their output as an input too; writing in
    // place would spoil elements still to be read.
    TVxMatrix t;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float f = 0.0f;
            for (int k = 0; k < 4; ++k) {
                f += a.m[r][k] * b.m[k][c];
            }
            t.m[r][c] = f;
        }
    }
    *pOut = t;
}

void VxMatrixRotationX(TVxMatrix *pOut, float fRadians)
{
    const float c = cosf(fRadians);
    const float s = sinf(fRadians);
    VxMatrixIdentity(pOut);
    pOut->m[1][1] = c;
    pOut->m[1][2] = s;
    // With row vectors this sign turns Y towards Z for a positive angle.
    pOut->m[2][1] = -s;
    pOut->m[2][2] = c;
}

void VxMatrixRotationY(TVxMatrix *pOut, float fRadians)
{
    const float c = cosf(fRadians);
    const float s = sinf(fRadians);
    VxMatrixIdentity(pOut);
    pOut->m[0][0] = c;
    pOut->m[0][2] = -s;
    pOut->m[2][0] = s;
    pOut->m[2][2] = c;
}

void VxMatrixRotationZ(TVxMatrix *pOut, float fRadians)
{
    const float c = cosf(fRadians);
    const float s = sinf(fRadians);
    VxMatrixIdentity(pOut);
    pOut->m[0][0] = c;
    pOut->m[0][1] = s;
    pOut->m[1][0] = -s;
    pOut->m[1][1] = c;
}

void VxRotateMatrix(TVxMatrix *pMatrix, float fDegrees, int nAxis)
{
    TVxMatrix r;
    const float f = fDegrees * kDegToRad;
    if (nAxis == 0) {
        VxMatrixRotationX(&r, f);
    } else if (nAxis == 1) {
        VxMatrixRotationY(&r, f);
    } else {
        VxMatrixRotationZ(&r, f);
    }
    VxMatrixMultiply(pMatrix, *pMatrix, r);
}

void VxHueMatrices(TVxMatrix *pPre, TVxMatrix *pPost)
{
    VxMatrixIdentity(pPre);
    // Grey (1, 1, 1) becomes (1, 0, 1.414), then about (0.008, 0, 1.732), which is nearly on Z.
    VxRotateMatrix(pPre, 45.0f, 0);
    VxRotateMatrix(pPre, -35.0f, 1);
    VxMatrixIdentity(pPost);
    // The inverse of a product takes the opposite angles in reverse order.
    VxRotateMatrix(pPost, 35.0f, 1);
    VxRotateMatrix(pPost, -45.0f, 0);
}

void VxColorMatrix(TVxMatrix *pOut, int nSaturation, int nHue, const TVxMatrix &tPre, const TVxMatrix &tPost)
{
    const float s = static_cast<float>(nSaturation) / 64.0f;
    const float t = 1.0f - s;
    const float lr = 0.3086f * t;
    const float lg = 0.6094f * t;
    const float lb = 0.0820f * t;
    TVxMatrix sat;
    VxMatrixIdentity(&sat);
    const float afRow[3] = {lr, lg, lb};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // The three weights sum to 1, so each column sums to t + s = 1 and grey stays
            // unchanged. At saturation 0 all columns are equal and the result is grey.
            sat.m[r][c] = afRow[r] + (r == c ? s : 0.0f);
        }
    }
    TVxMatrix rz;
    // A hue of 32 gives 32 x 180 / 64 = 90 degrees.
    VxMatrixRotationZ(&rz, static_cast<float>(64 - nHue) * 180.0f / 64.0f * kDegToRad);
    VxMatrixMultiply(pOut, sat, tPre);
    VxMatrixMultiply(pOut, *pOut, rz);
    VxMatrixMultiply(pOut, *pOut, tPost);
}
