/* 4 x 4 matrices for the colour program, in the row-vector convention the
 * program reads them in: a colour is a row vector multiplied on the left,
 * v' = v x M, and a product A x B applies A first. */
#ifndef RENDIX_VIDEO_RENDER_COLORMATRIX_H
#define RENDIX_VIDEO_RENDER_COLORMATRIX_H

struct TVxMatrix {
    float m[4][4]; /* m[row][column] */
};

void VxMatrixIdentity(TVxMatrix *pOut);
/* pOut = a x b; pOut may be a or b. */
void VxMatrixMultiply(TVxMatrix *pOut, const TVxMatrix &a, const TVxMatrix &b);
/* Rotations by fRadians about X, Y or Z. */
void VxMatrixRotationX(TVxMatrix *pOut, float fRadians);
void VxMatrixRotationY(TVxMatrix *pOut, float fRadians);
void VxMatrixRotationZ(TVxMatrix *pOut, float fRadians);
/* pMatrix = pMatrix x R(fDegrees) about axis 0 X, 1 Y or 2 Z. */
void VxRotateMatrix(TVxMatrix *pMatrix, float fDegrees, int nAxis);

/* The hue turns about the grey axis: Pre takes grey onto Z, Post back. */
void VxHueMatrices(TVxMatrix *pPre, TVxMatrix *pPost);
/* Saturation (64 neutral) and hue (64 neutral, 0 and 128 half a turn) as one
 * matrix: S x Pre x Rz((64 - hue) x 180 / 64 degrees) x Post. */
void VxColorMatrix(TVxMatrix *pOut, int nSaturation, int nHue, const TVxMatrix &tPre, const TVxMatrix &tPost);

#endif
