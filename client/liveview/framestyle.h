/*
 * The live grid's layouts: how many windows a page holds and where each sits
 * in the grid. The play pane lays out by it; the layout chooser offers them.
 */
#ifndef SCENARA_FRAMESTYLE_H
#define SCENARA_FRAMESTYLE_H

#include <QMetaType>

enum EFrameStyle {
    FRAMESTYLE_1 = 1,
    FRAMESTYLE_4 = 4,
    FRAMESTYLE_6 = 6,
    FRAMESTYLE_8 = 8,
    FRAMESTYLE_9 = 9,
    FRAMESTYLE_16 = 16,
    FRAMESTYLE_25 = 25,
    FRAMESTYLE_36 = 36,
    FRAMESTYLE_49 = 49,
    FRAMESTYLE_64 = 64,
    FRAMESTYLE_3_HORIZONTAL = 65,
    FRAMESTYLE_1_PIP = 66,
};
Q_DECLARE_METATYPE(EFrameStyle)

struct TFrameCell {
    int nRow;
    int nCol;
    int nRowSpan;
    int nColSpan;
};

// Windows per page; 1 for a value that names no layout.
int FrameStyleWndNum(int eFrameStyle);
// Where the nIndex-th window of a page sits; false for a window outside the
// grid (the picture-in-picture one of layout 66, or past the page).
bool FrameStyleCell(int eFrameStyle, int nIndex, TFrameCell *ptCell);

#endif
