/*
 * Reports the hardware kind, refuses each decode with 1106 and offers no pictures.
 */
#include "video/codec/vxhwcodec.h"

Dxva2Codec::Dxva2Codec() { m_nKind = VX_CODEC_HW; }
int Dxva2Codec::VideoDecodeProcess(tagRawData *, int) { return VX_CODEC_HW_FAILED; }
int Dxva2Codec::GetOutputFrame(int, __tVXFrameInfo *) { return VX_CODEC_NO_PICTURE; }
