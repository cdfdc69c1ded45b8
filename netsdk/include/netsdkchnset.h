/*
 * Channel settings that the recorder passes on to the camera behind a
 * channel: the on-screen display with its pictures, the video encoders and
 * the audio encoders and decoder. Records use 1-byte packing; every code is a
 * single bit of its table, so that offered values are sets of the same bits.
 */
#ifndef NETSDK_NETSDKCHNSET_H
#define NETSDK_NETSDKCHNSET_H

#include <stdint.h>

#include "netsdkexport.h"
#include "netsdktypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* OSD: resolutions (eResolutionType, TNetOsdFontSize.eRes). */
#define NET_OSDRES_1080 0x1
#define NET_OSDRES_720 0x2
#define NET_OSDRES_D1 0x4
#define NET_OSDRES_CIF 0x8
#define NET_OSDRES_2048_1520 0x10
#define NET_OSDRES_2560_1440 0x20
#define NET_OSDRES_2592_1520 0x40
#define NET_OSDRES_3072_1728 0x80
#define NET_OSDRES_2816_2112 0x100
#define NET_OSDRES_3840_2160 0x200
#define NET_OSDRES_4096_2160 0x400
#define NET_OSDRES_3840_1800 0x800
#define NET_OSDRES_4096_1800 0x1000
#define NET_OSDRES_704_200 0x2000
#define NET_OSDRES_2048_600 0x4000
#define NET_OSDRES_4096_1200 0x8000
#define NET_OSDRES_5640_1800 0x10000
#define NET_OSDRES_5640_1920 0x20000

/* OSD: colours "black" 0x1 ... "yellow" 0x8000, in the order black, white, red, green, blue, aqua, fuchsia,
 * gray, lime, maroon, navy, olive, purple, silver, teal, yellow. */
#define NET_OSDCOLOR_BLACK 0x1
#define NET_OSDCOLOR_WHITE 0x2
#define NET_OSDCOLOR_YELLOW 0x8000

#define NET_OSDFONT_SONG 0x1
#define NET_OSDFONT_BLACK 0x2
#define NET_OSDFONT_COURIERNEW 0x4

/* Font sizes in points: 12 0x1, 16 0x2, 20 0x4, 24 0x8, 32 0x10, 40 0x20, 48 0x40, 64 0x80, 72 0x100, 80 0x200,
 * 96 0x400, 108 0x800, 116 0x1000; any other size goes in nCustomSize. */
#define NET_OSDSIZE_12 0x1
#define NET_OSDSIZE_16 0x2
#define NET_OSDSIZE_116 0x1000

#define NET_OSDDATE_MMDDYYYY 0x1
#define NET_OSDDATE_YYYYMMDD 0x2
#define NET_OSDDATE_DDMMYYYY 0x4

#define NET_OSDPIC_BMP 0x1
#define NET_OSDPIC_JPG 0x2

/* OSD item kinds (TNetOsdParam.eType, TNetOsdPic.eOsdType, dwOsdCapSup). */
#define NET_OSDTYPE_USER 0x1
#define NET_OSDTYPE_LABEL 0x2
#define NET_OSDTYPE_TIME 0x4
#define NET_OSDTYPE_ALARM 0x8
#define NET_OSDTYPE_PTZ 0x10
#define NET_OSDTYPE_3G 0x20
#define NET_OSDTYPE_RECORD 0x40
#define NET_OSDTYPE_GPS 0x80
#define NET_OSDTYPE_SERIESID 0x100
#define NET_OSDTYPE_PTPOINT 0x200
#define NET_OSDTYPE_SPEED 0x400

/* OSD item content: txt 0x1, pic 0x2, dev 0x4, zm 0x8, bat 0x10, gps 0x20, static 0x40, edit 0x80, dynamic 0x100. */
#define NET_OSDCONTENT_TXT 0x1
#define NET_OSDCONTENT_PIC 0x2

/* Margin levels 0 to 4 as codes 0x1 to 0x10. */
#define NET_OSDGAUGE_LEVEL(n) (1u << (n))

/* Font scripts (dwFontTypeSup): chs 0x1, cht 0x2, en 0x4, kor 0x8. Font properties (dwFontCapSup): name 0x1,
 * size 0x2, color 0x4, bkclr 0x8, transparent 0x10, edge 0x20. */

#define NET_MAX_OSD_FONTSIZE_NUM 16
#define NET_MAX_OSD_PARAM_NUM 16
#define NET_MAX_OSD_PIC_NUM 8
#define NET_OSD_TEXT_LEN 128
#define NET_OSD_PIC_PATH_LEN 260
/* The largest picture file an upload takes. */
#define NET_OSD_PIC_MAX_SIZE 6141

/* Video: codecs, rate control, image quality and profiles. */
#define NET_VIDENC_H264 0x1
#define NET_VIDENC_H265 0x2
#define NET_VIDENC_MPEG4 0x4
#define NET_VIDENC_MJPEG 0x8
#define NET_VIDENC_SVAC 0x10
#define NET_RCMODE_VBR 0x1
#define NET_RCMODE_CBR 0x2
#define NET_IMGQUALITY_LOWEST 0x1
#define NET_IMGQUALITY_LOWER 0x2
#define NET_IMGQUALITY_LOW 0x4
#define NET_IMGQUALITY_MID 0x8
#define NET_IMGQUALITY_BETTER 0x10
#define NET_IMGQUALITY_BEST 0x20
#define NET_PROFILE_BASELINE 0x1
#define NET_PROFILE_MAIN 0x2
#define NET_PROFILE_HIGH 0x4
#define NET_PROFILE_SP 0x8
#define NET_PROFILE_ASP 0x10
#define NET_PROFILE_LOW 0x20
#define NET_PROFILE_MIDDLE 0x40

#define NET_MAX_VIDENC_NUM 8
#define NET_MAX_VIDENC_CAP_NUM 8
#define NET_MAX_VIDENC_RES_NUM 32
#define NET_MAX_VIDENC_RCMODE_NUM 8

/* Audio: inputs, codecs and sample rates. */
#define NET_AUDIN_LINEIN 0x1
#define NET_AUDIN_MICIN 0x2
#define NET_AUDENC_G711 0x1
#define NET_AUDENC_PCMA 0x2
#define NET_AUDENC_PCMU 0x4
#define NET_AUDENC_G7221C 0x8
#define NET_AUDENC_ADPCM 0x10
#define NET_AUDENC_G722 0x20
#define NET_AUDENC_AACLC 0x40
#define NET_AUDENC_G726 0x80
#define NET_AUDENC_OPUS 0x100
#define NET_AUDENC_G728 0x200
#define NET_SAMPLERATE_8K 0x1
#define NET_SAMPLERATE_16K 0x2
#define NET_SAMPLERATE_32K 0x4
#define NET_SAMPLERATE_44K 0x8
#define NET_SAMPLERATE_48K 0x10
#define NET_SAMPLERATE_64K 0x20

#define NET_MAX_AUDSRC_NUM 8
#define NET_MAX_AUDENC_CAP_NUM 8

/* Kinds of the asynchronous encoder reads, as their callbacks receive them. */
#define NET_ASYNC_GETCHNVIDEOENC 1
#define NET_ASYNC_GETCHNAUDIOENC 2

#pragma pack(push, 1)
typedef struct TNetOsdFontSize {
    uint32_t eRes;        /* NET_OSDRES_ */
    uint32_t eSize;       /* NET_OSDSIZE_, or 0 with the size in nCustomSize */
    uint32_t dwSizeSup;   /* read only */
    int32_t nCustomSize; /* points, when eSize is no code */
} TNetOsdFontSize;

typedef struct TNetOsdParam {
    uint32_t eType; /* NET_OSDTYPE_ */
    uint32_t bVisible;
    int32_t nSn;
    int32_t nX;
    int32_t nY;
    int32_t nWidth;
    int32_t nHeight;
    uint32_t eContentType;     /* NET_OSDCONTENT_ */
    uint32_t dwContentTypeSup; /* read only */
    char szContent[NET_OSD_TEXT_LEN];
    int32_t nContentMax; /* read only */
    char szDevLineId[NET_OSD_TEXT_LEN];
} TNetOsdParam;

typedef struct TNetDevOsdCfg {
    uint32_t bMultiLine;
    uint32_t bCgiSetEnable;
    uint32_t bPicGenByPic;
    uint32_t bPicGenByPicSup;        /* read only */
    uint32_t bPicGenByPicChangeable; /* read only */
    int32_t nResolutionWidth;
    int32_t nResolutionHeight;
    uint32_t eResolutionType; /* NET_OSDRES_ */
    char szConfig[128];
    uint32_t eGaugeTop; /* margins: NET_OSDGAUGE_LEVEL codes */
    uint32_t eGaugeLeft;
    uint32_t eGaugeRight;
    uint32_t eGaugeBottom;
    uint32_t dwGaugeSup; /* read only */
    uint32_t bOneOsd;
    uint32_t ePicType;     /* NET_OSDPIC_ */
    uint32_t dwPicTypeSup; /* read only */
    int32_t nPicBits;
    int32_t nOnlyAreaX; /* the picture area, only with bOneOsd */
    int32_t nOnlyAreaY;
    int32_t nOnlyAreaWidth;
    int32_t nOnlyAreaHeight;
    uint32_t eTimeFormat;     /* NET_OSDDATE_ */
    uint32_t dwTimeFormatSup; /* read only */
    uint32_t bSingleRow;
    uint32_t eFontName; /* NET_OSDFONT_; another name goes as szFontName */
    uint32_t dwReserved;
    char szFontName[65];
    uint32_t eFontColor;
    uint32_t dwFontColorSup; /* read only */
    uint32_t eBkColor;
    uint32_t dwBkColorSup; /* read only */
    uint32_t bTransparent;
    uint32_t bEdge;
    int32_t nFontSizeNum; /* 0 to NET_MAX_OSD_FONTSIZE_NUM */
    TNetOsdFontSize atFontSize[NET_MAX_OSD_FONTSIZE_NUM];
    int32_t nOsdParamNum; /* 0 to NET_MAX_OSD_PARAM_NUM */
    TNetOsdParam atOsdParam[NET_MAX_OSD_PARAM_NUM];
    uint32_t bOsdMoveFreeCap; /* the camera's capabilities, read only from here on */
    uint32_t dwFontTypeSup;
    uint32_t dwFontCapSup;
    uint32_t dwOsdCapSup;
    int32_t nUserMaxNum;
    int32_t nUserMaxArea;
    int32_t nOsdNum2MaxArea;
} TNetDevOsdCfg;

typedef struct TNetOsdPic {
    uint32_t eOsdType; /* NET_OSDTYPE_ */
    char szPicPath[NET_OSD_PIC_PATH_LEN]; /* a picture file on this machine; empty: the entry is passed over */
} TNetOsdPic;

typedef struct TNetOsdPicList {
    uint32_t dwPicNum; /* 0 to NET_MAX_OSD_PIC_NUM */
    TNetOsdPic atPic[NET_MAX_OSD_PIC_NUM];
} TNetOsdPicList;

typedef struct TNetVideoRes {
    uint16_t wWidth;
    uint16_t wHeight;
} TNetVideoRes;

typedef struct TNetVideoResFrameRate {
    uint16_t wWidth;
    uint16_t wHeight;
    uint16_t wMinFrameRate;
    uint16_t wMaxFrameRate;
} TNetVideoResFrameRate;

typedef struct TNetVideoRcMode {
    uint32_t eRcMode;         /* NET_RCMODE_ */
    uint32_t dwImgQualitySup; /* NET_IMGQUALITY_ bits offered with it */
} TNetVideoRcMode;

/* What the camera offers for one codec; read only. */
typedef struct TNetVideoEncCap {
    uint32_t eEncType;
    TNetVideoRes atRes[NET_MAX_VIDENC_RES_NUM];
    uint16_t wResNum;
    TNetVideoResFrameRate atResFrameRate[NET_MAX_VIDENC_RES_NUM];
    uint32_t dwRcModeSup;
    uint16_t wRcModeNum;
    TNetVideoRcMode atRcMode[NET_MAX_VIDENC_RCMODE_NUM];
    uint32_t dwImgQualitySup;
    uint32_t dwProfileSup;
    int32_t nMinKeyRate;
    int32_t nMaxKeyRate;
    int32_t nMinBitRate;
    int32_t nMaxBitRate;
    uint32_t bSmartSup;
    uint32_t bSmoothSup;
    int32_t nSmoothMin;
    int32_t nSmoothMax;
} TNetVideoEncCap;

typedef struct TNetVideoEncInfo {
    uint16_t wEncId;
    uint32_t eEncType;     /* NET_VIDENC_ */
    uint32_t dwEncTypeSup; /* read only */
    uint16_t wCapNum;      /* read only */
    TNetVideoEncCap atEncCap[NET_MAX_VIDENC_CAP_NUM];
    uint32_t eRcMode; /* NET_RCMODE_ */
    int32_t nFrameRate;
    uint16_t wWidth;
    uint16_t wHeight;
    int32_t nBitRate;
    int32_t nMaxKeyRate;
    uint32_t eImgQuality; /* NET_IMGQUALITY_ */
    uint32_t eProfile;    /* NET_PROFILE_ */
    uint32_t bSmart;
    int32_t nSmoothLevel;
} TNetVideoEncInfo;

typedef struct TNetChnVideoEncCfg {
    int32_t nChnId;  /* the channel, from 1 */
    uint16_t wEncNum; /* 0 to NET_MAX_VIDENC_NUM */
    TNetVideoEncInfo atVidEnc[NET_MAX_VIDENC_NUM];
} TNetChnVideoEncCfg;

typedef struct TNetAudioEncCap {
    uint32_t eEncType;
    uint32_t dwSampleRateSup;
    uint16_t wEncVolMin;
    uint16_t wEncVolMax;
    uint32_t bAecSup;
} TNetAudioEncCap;

typedef struct TNetAudioSrcInfo {
    uint16_t wSrcId;
    uint32_t eAudInType;  /* NET_AUDIN_ */
    uint32_t eEncType;    /* NET_AUDENC_ */
    uint32_t eSampleRate; /* NET_SAMPLERATE_ */
    uint16_t wEncVol;
    uint32_t bAecEnable;
    uint32_t dwEncTypeSup; /* read only */
    uint16_t wCapNum;      /* read only */
    TNetAudioEncCap atAudCap[NET_MAX_AUDENC_CAP_NUM];
} TNetAudioSrcInfo;

typedef struct TNetChnAudioEncCfg {
    int32_t nChnId;
    uint16_t wSrcNum; /* 0 to NET_MAX_AUDSRC_NUM */
    uint32_t dwAudInTypeSup; /* read only */
    uint32_t eAudInType;     /* NET_AUDIN_; a write sends "micin" for any code but NET_AUDIN_LINEIN */
    TNetAudioSrcInfo atAudSrc[NET_MAX_AUDSRC_NUM];
} TNetChnAudioEncCfg;

typedef struct TNetChnAudioDecCfg {
    int32_t nChnId;
    uint32_t bAudMixRecSup; /* read only */
    uint32_t bAudMixRec;
    uint16_t wAudDecVol;
    uint16_t wAudDecVolMin; /* read only */
    uint16_t wAudDecVolMax; /* read only */
} TNetChnAudioDecCfg;
#pragma pack(pop)

/* Every call takes a channel from 1 (ERR_NET_INVALID_PARAM otherwise, and for a missing record). Reads clear the
 * record first; writes refuse counts above their arrays with ERR_NET_INVALID_PARAM and send nothing. */
NET_API int NET_GetDevOsdCfg(uint32_t dwHandle, int nChnId, TNetDevOsdCfg *ptCfg);
NET_API int NET_SetDevOsdCfg(uint32_t dwHandle, int nChnId, TNetDevOsdCfg tCfg);
/* Each picture file at most NET_OSD_PIC_MAX_SIZE bytes, all of them within the request's 40 KB; a file that is
 * missing, unreadable or too large gives ERR_NET_SEND_OUT_MEM and nothing is sent. */
NET_API int NET_UploadDevOsdPic(uint32_t dwHandle, int nChnId, TNetOsdPicList tPicList);
/* The channel in ptCfg->nChnId. */
NET_API int NET_GetChnVideoEnc(uint32_t dwHandle, TNetChnVideoEncCfg *ptCfg);
NET_API int NET_SetChnVideoEnc(uint32_t dwHandle, TNetChnVideoEncCfg tCfg);
NET_API int NET_GetChnAudioEnc(uint32_t dwHandle, TNetChnAudioEncCfg *ptCfg);
NET_API int NET_SetChnAudioEnc(uint32_t dwHandle, TNetChnAudioEncCfg tCfg);
NET_API int NET_GetChnAudioDec(uint32_t dwHandle, TNetChnAudioDecCfg *ptCfg);
NET_API int NET_SetChnAudioDec(uint32_t dwHandle, TNetChnAudioDecCfg tCfg);
/*
 * The encoder reads in the background: 0 once queued (ERR_NET_ALLOC_MEM_FAILED when the job cannot be made);
 * nothing is checked here. A worker of the SDK later runs NET_GetChnVideoEnc or NET_GetChnAudioEnc and calls
 * pfCallBack(dwHandle, result, dwUser, record, its size, NET_ASYNC_GETCHNVIDEOENC or NET_ASYNC_GETCHNAUDIOENC)
 * on its own thread; the record lives only for the callback.
 */
NET_API int NET_GetChnVideoEncAsync(uint32_t dwHandle, int nChnId, PFAsyncResultNty pfCallBack, uintptr_t dwUser);
NET_API int NET_GetChnAudioEncAsync(uint32_t dwHandle, int nChnId, PFAsyncResultNty pfCallBack, uintptr_t dwUser);

#ifdef __cplusplus
}
#define NETSDKCHNSET_ASSERT_SIZE static_assert
#else
#define NETSDKCHNSET_ASSERT_SIZE _Static_assert
#endif

NETSDKCHNSET_ASSERT_SIZE(sizeof(TNetOsdFontSize) == 16, "TNetOsdFontSize is a 16-byte record");
NETSDKCHNSET_ASSERT_SIZE(sizeof(TNetOsdParam) == 296, "TNetOsdParam is a 296-byte record");
NETSDKCHNSET_ASSERT_SIZE(sizeof(TNetDevOsdCfg) == 5349, "TNetDevOsdCfg is a 5349-byte record");
NETSDKCHNSET_ASSERT_SIZE(sizeof(TNetOsdPicList) == 2116, "TNetOsdPicList is a 2116-byte record");
NETSDKCHNSET_ASSERT_SIZE(sizeof(TNetVideoEncCap) == 500, "TNetVideoEncCap is a 500-byte record");
NETSDKCHNSET_ASSERT_SIZE(sizeof(TNetVideoEncInfo) == 4048, "TNetVideoEncInfo is a 4048-byte record");
NETSDKCHNSET_ASSERT_SIZE(sizeof(TNetChnVideoEncCfg) == 32390, "TNetChnVideoEncCfg is a 32390-byte record");
NETSDKCHNSET_ASSERT_SIZE(sizeof(TNetAudioSrcInfo) == 154, "TNetAudioSrcInfo is a 154-byte record");
NETSDKCHNSET_ASSERT_SIZE(sizeof(TNetChnAudioEncCfg) == 1246, "TNetChnAudioEncCfg is a 1246-byte record");
NETSDKCHNSET_ASSERT_SIZE(sizeof(TNetChnAudioDecCfg) == 18, "TNetChnAudioDecCfg is an 18-byte record");
#undef NETSDKCHNSET_ASSERT_SIZE

#endif
