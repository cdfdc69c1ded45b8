/*
 * The pop-up from which the operator picks the stream a channel plays: the
 * streams the channel's encoder offers.
 */
#ifndef SCENARA_BITSTREAMMENU_H
#define SCENARA_BITSTREAMMENU_H

#include <QPoint>

// The stream's glyph (1 main, 2 second, 3 third), or 0 for other ids.
int BitstreamGlyph(int nBitstreamId);
// Runs the menu at the position until it closes; the chosen stream id, or 0
// when none was chosen.
int ExecBitstreamMenu(int nEncNum, QPoint ptGlobal);

#endif
