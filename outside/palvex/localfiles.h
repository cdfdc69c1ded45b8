/* The snapshot a play handle writes on the caller's request: a JPEG of a
 * picture, put in place whole or not at all. */
#ifndef PALVEX_LOCALFILES_H
#define PALVEX_LOCALFILES_H

#include <stddef.h>
#include <stdint.h>

#include <string>

struct AVFrame;

namespace palvex {

/* 0, or a DEC_ERR_ code. */
int WriteJpeg(const AVFrame *pFrame, const std::string &strPath);
/* The bytes as the file at strPath, whole or not at all: 0 or a DEC_ERR_ code. */
int WriteWhole(const std::string &strPath, const uint8_t *pData, size_t nSize);

}  // namespace palvex

#endif
