/*
 * The icon font: one process-wide font whose glyphs (iconfontglyphs.h) the
 * widgets draw as text or pixmaps.
 */
#ifndef SCENARA_ICONFONT_H
#define SCENARA_ICONFONT_H

#include <QFont>

#include "iconfontglyphs.h"

// Loads ":/image/image/scenara.ttf" into the shared font; false when the file
// yields no family (glyph texts then show in the application's font).
bool LoadIconFont();
// The shared font; callers set its pixel size before each use.
QFont &GetIconFont();

#endif
