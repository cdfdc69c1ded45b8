/* The hardware decoders the codec choice makes: DXVA2 and the Media SDK's. */
#ifndef RENDIX_VIDEO_CODEC_VXHWCODEC_H
#define RENDIX_VIDEO_CODEC_VXHWCODEC_H

#include "video/codec/dxva2codec.h"
#include "video/codec/vxx86codec.h"

#endif
