/* The GL programs of the textured picture and of the GPU OSD. The picture
 * programs adjust contrast, brightness, saturation and hue per pixel; their
 * samplers and constants are looked up by name: "YTextue", "UTextue",
 * "VTextue" (YUV) or "Tex0S" (RGB), and "colorMatrix", "nContrast",
 * "nBright". Every program reads the attributes aPos (location 0, window
 * pixels) and aUv (location 1) and the uniform "vTarget" (the size of the
 * target in pixels). */
#ifndef RENDIX_VIDEO_RENDER_COLORPROGRAMS_H
#define RENDIX_VIDEO_RENDER_COLORPROGRAMS_H

#include "video/render/glbind.h"

#define VX_PROG_YUV 0
#define VX_PROG_RGB 1
#define VX_PROG_OSD 2

/* Shading language versions (100 x major + minor): from the higher one the
 * programs take their full form, between the two the reduced one, below the
 * lower one there is no textured picture. */
#define VX_GLSL_FULL 150
#define VX_GLSL_MIN 130

/* The context's shading language version, 0 when it cannot be read. */
int VxGlslVersion();
/* Compiles and links the program of the kind for the version; 0 on failure
 * (version below VX_GLSL_MIN included). */
GLuint VxBuildProgram(const TVPGlFuncs *pf, int nKind, int nGlslVersion);

#endif
