/* The encoder's log module name. */
#ifndef RENDIX_VIDEO_ENCODE_VXENCLOG_H
#define RENDIX_VIDEO_ENCODE_VXENCLOG_H

static const char kVEncLog[] = "VideoEnc";

#endif
