/*
 * Maps stream ids to glyphs and runs a modal menu whose actions carry those ids as data, so the
 * picked action yields the id directly.
 */
#include "bitstreammenu.h"

#include <QAction>
#include <QMenu>

#include "iconfont.h"

int BitstreamGlyph(int nBitstreamId)
{
    switch (nBitstreamId) {
    case 1:
        return ICONFONT_MainStream;
    case 2:
        return ICONFONT_SecondStream;
    case 3:
        return ICONFONT_ThirdStream;
    default:
        return 0;
    }
}

int ExecBitstreamMenu(int nEncNum, QPoint ptGlobal)
{
    static const char *const s_aszName[] = {"主码流", "辅码流", "第三码流"};
    QMenu tMenu;
    tMenu.setObjectName("bitstreammenu");
    // Bounded by the name table and by nEncNum: 2 offers ids 1 and 2, while 0 leaves the menu
    // empty.
    for (int i = 0; i < 3 && i < nEncNum; i++) {
        QAction *pAction = tMenu.addAction(QString::fromUtf8(s_aszName[i]));
        pAction->setData(i + 1);
        SetIconfontActionIcon(pAction, BitstreamGlyph(i + 1), "#000000", 40);
    }
    QAction *pChosen = tMenu.exec(ptGlobal);
    return pChosen != nullptr ? pChosen->data().toInt() : 0;
}
