/* The OSD configuration that callers hand to the play, video player and
 * encoder calls. Packed to 4 bytes with no padding, so the 8-byte font path
 * sits at offset 156 and the record is 176 bytes; takers compare the size
 * field with VX_OSD_MODECONFIG_SIZE. */
#ifndef RENDIX_VXOSDCONFIG_H
#define RENDIX_VXOSDCONFIG_H

#include <stdint.h>

/* Where the OSD goes (mode bits). */
#define VX_OSD_MODE_SCREEN 1u
#define VX_OSD_MODE_SNAPSHOT 2u
#define VX_OSD_MODE_ENCODE 4u

#define VX_OSD_TEXT_LEN 128     /* 127 characters and the terminator */
#define VX_OSD_FONTPATH_MAX 512 /* characters, without the terminator */

#pragma pack(push, 4)
typedef struct VX_OSD_MODECONFIG {
    uint32_t dwSize;    /* VX_OSD_MODECONFIG_SIZE */
    uint32_t dwMode;    /* VX_OSD_MODE_* bits */
    int32_t nEnable;    /* 1 shows the OSD */
    uint32_t dwColor;   /* ARGB, alpha in the top byte */
    int32_t nFontSize;
    int32_t nRotation;  /* degrees, 0..360 */
    int32_t nLayer;     /* 1 draws; 2 only measures, sized from the stream size */
    char szText[VX_OSD_TEXT_LEN];
    char *szFontPath;   /* null: a system font */
    uint32_t dwStreamWidth;
    uint32_t dwStreamHeight;
    int32_t nAutoSize;  /* 1: dpi follows the picture size */
} VX_OSD_MODECONFIG;
#pragma pack(pop)

#define VX_OSD_MODECONFIG_SIZE ((uint32_t)sizeof(VX_OSD_MODECONFIG))

#endif
