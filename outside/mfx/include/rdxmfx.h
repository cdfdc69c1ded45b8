/* The hardware codec runtime's interface as the engine's decoder,
 * post-processing stage and encoder and the runtime library share it: status
 * codes, constants, four-character codes and records with the runtime's
 * published names and values. Records without pointers keep 4-byte packing;
 * the others follow the x86_64 layout. The session, status and
 * implementation types are the binding's (rdxdllmanage.h). */
#ifndef OUTSIDE_RDXMFX_H
#define OUTSIDE_RDXMFX_H

#include <stdint.h>

#include "rdxdllmanage.h"

/* Defines the binary contract between the engine and the codec runtime: plain integers, flag
   values and records that both sides read at fixed offsets. A caller describes a stream in
   mfxVideoParam, asks for surfaces through mfxFrameAllocRequest, then passes pictures as
   mfxFrameSurface1 and coded data as mfxBitstream, each run giving back an mfxSyncPoint. Optional
   settings travel as extension buffers that start with a common header. Field order, widths and
   packing must not change, since separately built code relies on them. */
typedef uint8_t mfxU8;
typedef int8_t mfxI8;
typedef uint16_t mfxU16;
typedef int16_t mfxI16;
typedef uint32_t mfxU32;
typedef int32_t mfxI32;
typedef uint64_t mfxU64;
typedef int64_t mfxI64;
typedef double mfxF64;
typedef void *mfxHDL;
typedef mfxHDL mfxMemId;
typedef struct TRdxMfxSync *mfxSyncPoint;

/* The first character lands in the lowest byte, so on a little-endian machine the code reads in
   order in memory: 'N','V','1','2' gives 0x3231564E. The cast to mfxU8 comes first so that a
   negative char cannot spread sign bits over the other bytes. */
#define MFX_MAKEFOURCC(a, b, c, d) \
    ((mfxU32)(mfxU8)(a) | ((mfxU32)(mfxU8)(b) << 8) | ((mfxU32)(mfxU8)(c) << 16) | ((mfxU32)(mfxU8)(d) << 24))

/* Status codes */
enum {
    /* Negative values are errors and positive ones are warnings, so a plain test for non-zero
       would treat a warning as a failure. MORE_DATA, MORE_SURFACE and NOT_ENOUGH_BUFFER are part
       of normal running: the caller supplies what is short and calls again. */
    MFX_ERR_NONE = 0,
    MFX_ERR_UNKNOWN = -1,
    MFX_ERR_NULL_PTR = -2,
    MFX_ERR_UNSUPPORTED = -3,
    MFX_ERR_MEMORY_ALLOC = -4,
    MFX_ERR_NOT_ENOUGH_BUFFER = -5,
    MFX_ERR_INVALID_HANDLE = -6,
    MFX_ERR_LOCK_MEMORY = -7,
    MFX_ERR_NOT_INITIALIZED = -8,
    MFX_ERR_NOT_FOUND = -9,
    MFX_ERR_MORE_DATA = -10,
    MFX_ERR_MORE_SURFACE = -11,
    MFX_ERR_ABORTED = -12,
    MFX_ERR_DEVICE_LOST = -13,
    MFX_ERR_INCOMPATIBLE_VIDEO_PARAM = -14,
    MFX_ERR_INVALID_VIDEO_PARAM = -15,
    MFX_ERR_UNDEFINED_BEHAVIOR = -16,
    MFX_ERR_DEVICE_FAILED = -17,
    MFX_ERR_MORE_BITSTREAM = -18,
    MFX_WRN_IN_EXECUTION = 1,
    MFX_WRN_DEVICE_BUSY = 2,
    MFX_WRN_VIDEO_PARAM_CHANGED = 3,
    MFX_WRN_PARTIAL_ACCELERATION = 4,
    MFX_WRN_INCOMPATIBLE_VIDEO_PARAM = 5,
    MFX_WRN_VALUE_NOT_CHANGED = 6,
    MFX_WRN_OUT_OF_RANGE = 7,
    MFX_WRN_FILTER_SKIPPED = 10
};

/* Implementations */
enum {
    /* The low byte selects the implementation and the VIA values sit above it, so one of each can
       be joined with a bitwise or. */
    MFX_IMPL_AUTO = 0x0000,
    MFX_IMPL_SOFTWARE = 0x0001,
    MFX_IMPL_HARDWARE = 0x0002,
    MFX_IMPL_AUTO_ANY = 0x0003,
    MFX_IMPL_HARDWARE_ANY = 0x0004,
    MFX_IMPL_HARDWARE2 = 0x0005,
    MFX_IMPL_HARDWARE3 = 0x0006,
    MFX_IMPL_HARDWARE4 = 0x0007,
    MFX_IMPL_VIA_ANY = 0x0100,
    MFX_IMPL_VIA_D3D9 = 0x0200
};
/* Strips the VIA part before a comparison: 0x0202, hardware through D3D9, becomes 0x0002, which
   equals MFX_IMPL_HARDWARE. */
#define MFX_IMPL_BASETYPE(x) (0x00ff & (x))

/* Minor comes first, so on little-endian x86_64 it fills the low half of Version. Version 1.8
   reads as 0x00010008, and comparing two Version values orders by Major before Minor. */
typedef union {
    struct {
        mfxU16 Minor;
        mfxU16 Major;
    };
    mfxU32 Version;
} mfxVersion;

typedef TRdxMfxInitParam mfxInitParam;

/* Handle types for MFXVideoCORE_SetHandle */
enum { MFX_HANDLE_DIRECT3D_DEVICE_MANAGER9 = 1, MFX_HANDLE_D3D9_DEVICE_MANAGER = 1 };

/* Codecs, pixel formats, picture structure */
enum {
    /* The characters are all ASCII, so the top byte stays below 0x80 and each code fits a signed
       int enumerator. */
    MFX_CODEC_AVC = MFX_MAKEFOURCC('A', 'V', 'C', ' '),
    MFX_CODEC_HEVC = MFX_MAKEFOURCC('H', 'E', 'V', 'C'),
    MFX_FOURCC_NV12 = MFX_MAKEFOURCC('N', 'V', '1', '2')
};
enum { MFX_CHROMAFORMAT_MONOCHROME = 0, MFX_CHROMAFORMAT_YUV420 = 1 };
enum { MFX_PICSTRUCT_UNKNOWN = 0x00, MFX_PICSTRUCT_PROGRESSIVE = 0x01, MFX_PICSTRUCT_FIELD_TFF = 0x02,
       MFX_PICSTRUCT_FIELD_BFF = 0x04 };

/* IOPattern */
enum {
    /* Input flags use the low four bits and output flags the next four, so a stage with both sides
       combines one of each, such as 0x01 | 0x20 for video memory in and system memory out. */
    MFX_IOPATTERN_IN_VIDEO_MEMORY = 0x01,
    MFX_IOPATTERN_IN_SYSTEM_MEMORY = 0x02,
    MFX_IOPATTERN_OUT_VIDEO_MEMORY = 0x10,
    MFX_IOPATTERN_OUT_SYSTEM_MEMORY = 0x20
};

/* Memory types of allocation requests */
enum {
    /* The DXVA2 names and the VIDEO_MEMORY names for decoder and processor targets are two
       spellings of the same bits. A request's Type joins where the memory lives, which stage asks,
       and whether the frame is internal or external. */
    MFX_MEMTYPE_DXVA2_DECODER_TARGET = 0x0010,
    MFX_MEMTYPE_DXVA2_PROCESSOR_TARGET = 0x0020,
    MFX_MEMTYPE_VIDEO_MEMORY_DECODER_TARGET = 0x0010,
    MFX_MEMTYPE_VIDEO_MEMORY_PROCESSOR_TARGET = 0x0020,
    MFX_MEMTYPE_SYSTEM_MEMORY = 0x0040,
    MFX_MEMTYPE_FROM_ENCODE = 0x0100,
    MFX_MEMTYPE_FROM_DECODE = 0x0200,
    MFX_MEMTYPE_FROM_VPPIN = 0x0400,
    MFX_MEMTYPE_FROM_VPPOUT = 0x0800,
    MFX_MEMTYPE_INTERNAL_FRAME = 0x0001,
    MFX_MEMTYPE_EXTERNAL_FRAME = 0x0002,
    MFX_MEMTYPE_VIDEO_MEMORY_ENCODER_TARGET = 0x1000
};

/* Frame types, rate control, GOP options, target usage */
enum {
    /* These are bits to be combined: the encoder reports an IDR picture as I | REF | IDR, which is
       0x00C1, and a B picture as 0x0004 alone. */
    MFX_FRAMETYPE_UNKNOWN = 0x0000,
    MFX_FRAMETYPE_I = 0x0001,
    MFX_FRAMETYPE_P = 0x0002,
    MFX_FRAMETYPE_B = 0x0004,
    MFX_FRAMETYPE_REF = 0x0040,
    MFX_FRAMETYPE_IDR = 0x0080
};
enum { MFX_RATECONTROL_CBR = 1, MFX_RATECONTROL_VBR = 2, MFX_RATECONTROL_CQP = 3 };
enum { MFX_GOP_CLOSED = 1, MFX_GOP_STRICT = 2 };
/* The scale runs from 1 for quality to 7 for speed, and values in between are valid too. The
   encoder sorts them into three presets. */
enum { MFX_TARGETUSAGE_BEST_QUALITY = 1, MFX_TARGETUSAGE_BALANCED = 4, MFX_TARGETUSAGE_BEST_SPEED = 7 };

/* Extended buffer ids */
enum {
    MFX_EXTBUFF_VPP_DONOTUSE = MFX_MAKEFOURCC('N', 'U', 'S', 'E'),
    MFX_EXTBUFF_VPP_DOUSE = MFX_MAKEFOURCC('D', 'U', 'S', 'E'),
    MFX_EXTBUFF_VPP_DENOISE = MFX_MAKEFOURCC('D', 'N', 'I', 'S'),
    MFX_EXTBUFF_VPP_FRAME_RATE_CONVERSION = MFX_MAKEFOURCC('F', 'R', 'C', ' '),
    MFX_EXTBUFF_VPP_IMAGE_STABILIZATION = MFX_MAKEFOURCC('I', 'S', 'T', 'B'),
    MFX_EXTBUFF_VPP_DETAIL = MFX_MAKEFOURCC('D', 'E', 'T', ' '),
    MFX_EXTBUFF_VPP_PROCAMP = MFX_MAKEFOURCC('P', 'A', 'M', 'P'),
    MFX_EXTBUFF_HEVC_PARAM = MFX_MAKEFOURCC('H', 'E', 'V', 'P')
};
enum { MFX_FRCALGM_PRESERVE_TIMESTAMP = 0x0001, MFX_FRCALGM_DISTRIBUTED_TIMESTAMP = 0x0002,
       MFX_FRCALGM_FRAME_INTERPOLATION = 0x0004 };
enum { MFX_IMAGESTAB_MODE_UPSCALE = 0x0001, MFX_IMAGESTAB_MODE_BOXING = 0x0002 };

#pragma pack(push, 4)
/* Both views of the union take four bytes or fewer, which keeps the record at 8 bytes whichever
   one is used. */
typedef struct {
    mfxU16 TemporalId;
    mfxU16 PriorityId;
    union {
        struct {
            mfxU16 DependencyId;
            mfxU16 QualityId;
        };
        struct {
            mfxU16 ViewId;
        };
    };
} mfxFrameId;

/* The record is 68 bytes, and the size union starts at offset 36. Without the 4-byte packing its
   64-bit BufferSize would push the union to offset 40 and shift the fields after it. */
typedef struct {
    mfxU32 reserved[4];
    mfxU16 reserved4;
    mfxU16 BitDepthLuma;
    mfxU16 BitDepthChroma;
    mfxU16 Shift;
    mfxFrameId FrameId;
    mfxU32 FourCC;
    union {
        struct {
            /* Width and Height give the surface's size, while the crop fields mark the visible
               part. A 1920x1080 picture typically sits in a surface 1088 lines high with CropH
               1080. */
            mfxU16 Width;
            mfxU16 Height;
            mfxU16 CropX;
            mfxU16 CropY;
            mfxU16 CropW;
            mfxU16 CropH;
        };
        struct {
            mfxU64 BufferSize;
            mfxU32 reserved5;
        };
    };
    /* The rate is the fraction N/D, which keeps broadcast rates exact: 30000/1001 is about 29.97
       pictures a second. The encoder refuses a zero in either part. */
    mfxU32 FrameRateExtN;
    mfxU32 FrameRateExtD;
    mfxU16 reserved3;
    mfxU16 AspectRatioW;
    mfxU16 AspectRatioH;
    mfxU16 PicStruct;
    mfxU16 ChromaFormat;
    mfxU16 reserved2;
} mfxFrameInfo;

/* The encoding and decoding views overlay each other, and each is thirteen 16-bit words. Writing a
   field of one view changes the other, so only the view that matches the stage may be used. */
typedef struct {
    mfxU32 reserved[7];
    mfxU16 LowPower;
    /* Scales the 16-bit rate and buffer fields, which alone end at 65535. TargetKbps 40000 with a
       multiplier of 2 means 80000 kbit/s; the encoder takes 0 as 1. */
    mfxU16 BRCParamMultiplier;
    mfxFrameInfo FrameInfo;
    mfxU32 CodecId;
    mfxU16 CodecProfile;
    mfxU16 CodecLevel;
    mfxU16 NumThread;
    union {
        struct { /* encoding */
            mfxU16 TargetUsage;
            mfxU16 GopPicSize;
            mfxU16 GopRefDist;
            mfxU16 GopOptFlag;
            mfxU16 IdrInterval;
            mfxU16 RateControlMethod;
            /* RateControlMethod decides which name of each union is meant: the delay and rate
               fields for CBR and VBR, the QP fields for CQP. Setting QPP therefore overwrites
               TargetKbps. */
            union {
                mfxU16 InitialDelayInKB;
                mfxU16 QPI;
                mfxU16 Accuracy;
            };
            mfxU16 BufferSizeInKB;
            union {
                mfxU16 TargetKbps;
                mfxU16 QPP;
                mfxU16 ICQQuality;
            };
            union {
                mfxU16 MaxKbps;
                mfxU16 QPB;
                mfxU16 Convergence;
            };
            mfxU16 NumSlice;
            mfxU16 NumRefFrame;
            mfxU16 EncodedOrder;
        };
        struct { /* decoding */
            mfxU16 DecodedOrder;
            mfxU16 ExtendedPicStruct;
            mfxU16 TimeStampCalc;
            mfxU16 SliceGroupsPresent;
            mfxU16 MaxDecFrameBuffer;
            mfxU16 reserved2[8];
        };
    };
} mfxInfoMFX;

typedef struct {
    mfxU32 reserved[8];
    mfxFrameInfo In;
    mfxFrameInfo Out;
} mfxInfoVPP;

/* The common start of the extension buffers. Code walks an array of pointers to this header,
   checks BufferId and then casts to the full record, so Header has to stay the first member.
   BufferSz is the size of the whole record. */
typedef struct {
    mfxU32 BufferId;
    mfxU32 BufferSz;
} mfxExtBuffer;

typedef struct {
    mfxExtBuffer Header;
    mfxU16 DenoiseFactor;
} mfxExtVPPDenoise;

typedef struct {
    mfxExtBuffer Header;
    mfxU16 DetailFactor;
} mfxExtVPPDetail;

typedef struct {
    mfxExtBuffer Header;
    mfxF64 Brightness; /* -100..100 */
    mfxF64 Contrast;   /* 0..10, 1 unchanged */
    mfxF64 Hue;        /* -180..180 degrees */
    mfxF64 Saturation; /* 0..10, 1 unchanged */
} mfxExtVPPProcAmp;

typedef struct {
    mfxExtBuffer Header;
    mfxU16 Algorithm;
    mfxU16 reserved;
    mfxU32 reserved2[15];
} mfxExtVPPFrameRateConversion;

typedef struct {
    mfxExtBuffer Header;
    mfxU16 Mode;
    mfxU16 reserved[11];
} mfxExtVPPImageStab;

typedef struct {
    mfxExtBuffer Header;
    mfxU16 PicWidthInLumaSamples;
    mfxU16 PicHeightInLumaSamples;
    mfxU64 GeneralConstraintFlags;
    mfxU16 SampleAdaptiveOffset;
    mfxU16 LCUSize;
    mfxU16 reserved[116];
} mfxExtHEVCParam;

/* NumBit lies at offset 68, which is not a multiple of 8, so this layout also depends on the
   4-byte packing. */
typedef struct {
    mfxU32 reserved[16];
    mfxU32 NumFrame;
    mfxU64 NumBit;
    mfxU32 NumCachedFrame;
} mfxEncodeStat;
#pragma pack(pop)

/* Holds a pointer, so it stands outside the packed region: AlgList is aligned to offset 16, after
   four bytes of padding. It points at NumAlg extension buffer ids. */
typedef struct {
    mfxExtBuffer Header;
    mfxU32 NumAlg;
    mfxU32 *AlgList;
} mfxExtVPPDoUse;

/* ExtParam points at an array of NumExtParam pointers. Assigning one mfxVideoParam to another
   copies only that outer pointer, so both then share the same buffers, which must outlive each
   copy that is read. */
typedef struct {
    mfxU32 AllocId;
    mfxU32 reserved[2];
    mfxU16 reserved3;
    mfxU16 AsyncDepth;
    union {
        mfxInfoMFX mfx;
        mfxInfoVPP vpp;
    };
    mfxU16 Protected;
    mfxU16 IOPattern;
    mfxExtBuffer **ExtParam;
    mfxU16 NumExtParam;
    mfxU16 reserved2;
} mfxVideoParam;

/* For NV12, Y and UV are the two planes in use and Pitch is the distance in bytes between rows of
   either. MemId identifies a frame held by the allocator, whose planes become addressable through
   Lock. */
typedef struct {
    union {
        mfxExtBuffer **ExtParam;
        mfxU64 reserved2;
    };
    mfxU16 NumExtParam;
    mfxU16 reserved[9];
    mfxU16 MemType;
    mfxU16 PitchHigh;
    mfxU64 TimeStamp;
    mfxU32 FrameOrder;
    /* A non-zero count means that the runtime still uses the surface; the decoder answers
       MFX_ERR_MORE_SURFACE when it is offered one as work surface. */
    mfxU16 Locked;
    union {
        mfxU16 Pitch;
        mfxU16 PitchLow;
    };
    union {
        mfxU8 *Y;
        mfxU8 *R;
    };
    union {
        mfxU8 *UV;
        mfxU8 *U;
        mfxU8 *CbCr;
        mfxU8 *G;
    };
    union {
        mfxU8 *V;
        mfxU8 *Cr;
        mfxU8 *B;
    };
    mfxU8 *A;
    mfxMemId MemId;
    mfxU16 Corrupted;
    mfxU16 DataFlag;
} mfxFrameData;

typedef struct {
    mfxU32 reserved[4];
    mfxFrameInfo Info;
    mfxFrameData Data;
} mfxFrameSurface1;

/* The valid bytes start at Data + DataOffset and run for DataLength. The decoder consumes from the
   front by moving both fields, and the encoder appends behind the valid bytes, up to MaxLength
   counted from Data. */
typedef struct {
    union {
        struct {
            void *EncryptedData;
            mfxExtBuffer **ExtParam;
            mfxU16 NumExtParam;
        };
        mfxU32 reserved[6];
    };
    mfxI64 DecodeTimeStamp;
    mfxU64 TimeStamp;
    mfxU8 *Data;
    mfxU32 DataOffset;
    mfxU32 DataLength;
    mfxU32 MaxLength;
    mfxU16 PicStruct;
    mfxU16 FrameType;
    mfxU16 DataFlag;
    mfxU16 reserved2;
} mfxBitstream;

typedef struct {
    mfxExtBuffer Header;
    mfxU32 reserved[4];
    mfxU16 reserved1;
    mfxU16 MfxNalUnitType;
    mfxU16 SkipFrame;
    mfxU16 QP;
    mfxU16 FrameType;
    mfxU16 NumExtParam;
    mfxU16 NumPayload;
    mfxU16 reserved2;
    mfxExtBuffer **ExtParam;
    void **Payload;
} mfxEncodeCtrl;

/* A stage's answer to how many surfaces it needs and of which kind. NumFrameMin is what it cannot
   run without; NumFrameSuggested leaves some slack. */
typedef struct {
    union {
        mfxU32 AllocId;
        mfxU32 reserved[1];
    };
    mfxU32 reserved3[3];
    mfxFrameInfo Info;
    mfxU16 Type;
    mfxU16 NumFrameMin;
    mfxU16 NumFrameSuggested;
    mfxU16 reserved2;
} mfxFrameAllocRequest;

typedef struct {
    mfxU32 AllocId;
    mfxU32 reserved[3];
    mfxMemId *mids;
    mfxU16 NumFrameActual;
    mfxU16 reserved2;
} mfxFrameAllocResponse;

/* The callbacks through which the runtime reaches frames owned by the application. pthis is handed
   back as the first argument of each callback, which lets a C interface carry an object. */
typedef struct {
    mfxU32 reserved[4];
    mfxHDL pthis;
    mfxStatus (*Alloc)(mfxHDL pthis, mfxFrameAllocRequest *request, mfxFrameAllocResponse *response);
    mfxStatus (*Lock)(mfxHDL pthis, mfxMemId mid, mfxFrameData *ptr);
    mfxStatus (*Unlock)(mfxHDL pthis, mfxMemId mid, mfxFrameData *ptr);
    mfxStatus (*GetHDL)(mfxHDL pthis, mfxMemId mid, mfxHDL *handle);
    mfxStatus (*Free)(mfxHDL pthis, mfxFrameAllocResponse *response);
} mfxFrameAllocator;

#ifdef __cplusplus
/* The sizes the post-processing stage's buffers are known by. */
static_assert(sizeof(mfxExtVPPDenoise) == 12, "DNIS");
static_assert(sizeof(mfxExtVPPDetail) == 12, "DET");
static_assert(sizeof(mfxExtVPPProcAmp) == 40, "PAMP");
static_assert(sizeof(mfxExtVPPFrameRateConversion) == 72, "FRC");
static_assert(sizeof(mfxExtVPPImageStab) == 32, "ISTB");
#endif

/* Faults the library plays back for tests; the engine never asks for them. */
typedef enum ERdxMfxFault {
    RDX_MFX_FAULT_NONE = 0,         /* clears every script */
    RDX_MFX_FAULT_DEVICE_BUSY = 1,  /* the next n runs answer MFX_WRN_DEVICE_BUSY */
    RDX_MFX_FAULT_DEVICE_LOST = 2,  /* the next n runs and syncs answer MFX_ERR_DEVICE_LOST */
    RDX_MFX_FAULT_NO_PLUGIN = 3,    /* the next n plug-in loads answer null */
    RDX_MFX_FAULT_MORE_SURFACE = 4, /* the next n decode runs answer MFX_ERR_MORE_SURFACE */
    RDX_MFX_FAULT_INIT = 5,         /* the next n session starts answer MFX_ERR_UNSUPPORTED */
    RDX_MFX_FAULT_SET_HANDLE = 6,   /* the next n device hand-overs answer MFX_ERR_UNSUPPORTED */
    RDX_MFX_FAULT_SECOND_ADAPTER = 7, /* the next n hardware sessions land on the second adapter */
    RDX_MFX_FAULT_ENCODE_INIT = 8,   /* the next n encoder starts answer MFX_ERR_UNDEFINED_BEHAVIOR */
    /* Has to follow the highest fault code when one is added, as it marks the end of the range. */
    RDX_MFX_FAULT_LAST = RDX_MFX_FAULT_ENCODE_INIT
} ERdxMfxFault;
#define RDX_MFX_FAULT_ENTRY "RdxMfxTestScriptFault"
typedef int (*PFRdxMfxTestScriptFault)(int nFault, int nCount);

#endif
