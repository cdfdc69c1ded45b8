/* The engine's audio media types and the codec library's types, shared by
 * the decode and the encode module. */
#ifndef RENDIX_AUDIO_DECODE_ADMEDIA_H
#define RENDIX_AUDIO_DECODE_ADMEDIA_H

/* Media types (tagRawData.byMediaType, __tVXFrameInfo.dwPicFormat); 0 to 18 are RTP's static payload types. */
#define AUD_MEDIA_PCMU 0
#define AUD_MEDIA_G723 4
#define AUD_MEDIA_ADPCM 5
#define AUD_MEDIA_PCMA 8
#define AUD_MEDIA_G722 9
#define AUD_MEDIA_G728 15
#define AUD_MEDIA_G729 18
#define AUD_MEDIA_G7221C 98
#define AUD_MEDIA_PASS 99
#define AUD_MEDIA_AACLC 102
#define AUD_MEDIA_AMR 105
#define AUD_MEDIA_G726_16 112
#define AUD_MEDIA_G726_24 113
#define AUD_MEDIA_G726_32 114
#define AUD_MEDIA_G726_40 115
#define AUD_MEDIA_OPUS 117

/* The codec library type that no codec answers to. */
#define AUD_CODEC_NONE 22

/* The codec library type of a media type (AUD_CODEC_NONE when unsupported)
 * and, when pnBitRate is given, the bitrate in bit/s to open it with. */
int AudMediaTypeToCodec(int nMediaType, int *pnBitRate);

#endif
