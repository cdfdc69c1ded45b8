// The decoder service that the device manager hands out.
#ifndef SCENARA_PORT_D3D9_DXVA2DECODER_H
#define SCENARA_PORT_D3D9_DXVA2DECODER_H

#include "rdxdxva2dec.h"

IRdxVideoDecoderService *RdxStandinCreateDecoderService(IRdxDevice9Ex *pDevice);

#endif
