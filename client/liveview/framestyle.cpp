/*
 * Maps a layout value to its window count and to the grid cell of a window. Square layouts are
 * computed from their side length; the irregular ones come from tables indexed by window number.
 * FrameStyleCell checks the index against FrameStyleWndNum before it reads a table, so those
 * counts must match the table lengths.
 */
#include "framestyle.h"

namespace {

// The first window of 6 and 8 spans a square; the rest ring it right and below.
const TFrameCell kSix[] = {{0, 0, 2, 2}, {0, 2, 1, 1}, {1, 2, 1, 1}, {2, 0, 1, 1}, {2, 1, 1, 1}, {2, 2, 1, 1}};
const TFrameCell kEight[] = {{0, 0, 3, 3}, {0, 3, 1, 1}, {1, 3, 1, 1}, {2, 3, 1, 1},
                             {3, 0, 1, 1}, {3, 1, 1, 1}, {3, 2, 1, 1}, {3, 3, 1, 1}};
// Two bands across three columns, then one cell in the middle column of the third row.
const TFrameCell kBands[] = {{0, 0, 1, 3}, {1, 0, 1, 3}, {2, 1, 1, 1}};

int SquareSide(int eFrameStyle)
{
    switch (eFrameStyle) {
    case FRAMESTYLE_4:
        return 2;
    case FRAMESTYLE_9:
        return 3;
    case FRAMESTYLE_16:
        return 4;
    case FRAMESTYLE_25:
        return 5;
    case FRAMESTYLE_36:
        return 6;
    case FRAMESTYLE_49:
        return 7;
    case FRAMESTYLE_64:
        return 8;
    default:
        return 0;
    }
}

}  // namespace

int FrameStyleWndNum(int eFrameStyle)
{
    switch (eFrameStyle) {
    case FRAMESTYLE_6:
        return 6;
    case FRAMESTYLE_8:
        return 8;
    case FRAMESTYLE_3_HORIZONTAL:
        return 3;
    case FRAMESTYLE_1_PIP:
        return 2;
    default: {
        // Side 0 means no square layout is listed for the value; FRAMESTYLE_1 also comes here and
        // gets 1.
        const int nSide = SquareSide(eFrameStyle);
        return nSide > 0 ? nSide * nSide : 1;
    }
    }
}

bool FrameStyleCell(int eFrameStyle, int nIndex, TFrameCell *ptCell)
{
    if (nIndex < 0 || nIndex >= FrameStyleWndNum(eFrameStyle) || ptCell == nullptr) {
        return false;
    }
    switch (eFrameStyle) {
    case FRAMESTYLE_6:
        *ptCell = kSix[nIndex];
        return true;
    case FRAMESTYLE_8:
        *ptCell = kEight[nIndex];
        return true;
    case FRAMESTYLE_3_HORIZONTAL:
        *ptCell = kBands[nIndex];
        return true;
    case FRAMESTYLE_1_PIP:
        if (nIndex != 0) {
            return false;
        }
        *ptCell = {0, 0, 1, 1};
        return true;
    default: {
        // Windows fill row by row: index 5 of FRAMESTYLE_9 has side 3 and lands in row 1, column
        // 2.
        const int nSide = SquareSide(eFrameStyle);
        if (nSide == 0) {
            *ptCell = {0, 0, 1, 1};
        } else {
            *ptCell = {nIndex / nSide, nIndex % nSide, 1, 1};
        }
        return true;
    }
    }
}
