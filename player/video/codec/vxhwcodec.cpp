#include "video/codec/vxhwcodec.h"

CVxX86Codec::CVxX86Codec() : m_nVSync(2) { m_nKind = VX_CODEC_HW; }
int CVxX86Codec::VideoDecodeProcess(tagRawData *, int) { return VX_CODEC_HW_FAILED; }
int CVxX86Codec::GetOutputFrame(int, __tVXFrameInfo *) { return VX_CODEC_NO_PICTURE; }

int CVxX86Codec::SetVSync(int nMode)
{
    m_nVSync = nMode;
    return 0;
}

int CVxX86Codec::GetVSync() { return m_nVSync; }
