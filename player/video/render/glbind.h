/* The OpenGL entry points beyond the base library that the GL renderer
 * needs, bound once when the player module starts and forgotten when it
 * stops; a renderer made without them cannot start (44). */
#ifndef RENDIX_VIDEO_RENDER_GLBIND_H
#define RENDIX_VIDEO_RENDER_GLBIND_H

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <GL/glxext.h>

struct TVPGlFuncs {
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus;
    PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer;
    PFNGLCREATESHADERPROC CreateShader;
    PFNGLSHADERSOURCEPROC ShaderSource;
    PFNGLCOMPILESHADERPROC CompileShader;
    PFNGLGETSHADERIVPROC GetShaderiv;
    PFNGLDELETESHADERPROC DeleteShader;
    PFNGLCREATEPROGRAMPROC CreateProgram;
    PFNGLATTACHSHADERPROC AttachShader;
    PFNGLLINKPROGRAMPROC LinkProgram;
    PFNGLGETPROGRAMIVPROC GetProgramiv;
    PFNGLUSEPROGRAMPROC UseProgram;
    PFNGLDELETEPROGRAMPROC DeleteProgram;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation;
    PFNGLUNIFORM1IPROC Uniform1i;
    PFNGLACTIVETEXTUREPROC ActiveTexture;
    /* The textured quads: vertex buffers, attributes and the colour constants. */
    PFNGLGENBUFFERSPROC GenBuffers;
    PFNGLDELETEBUFFERSPROC DeleteBuffers;
    PFNGLBINDBUFFERPROC BindBuffer;
    PFNGLBUFFERDATAPROC BufferData;
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer;
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray;
    PFNGLDISABLEVERTEXATTRIBARRAYPROC DisableVertexAttribArray;
    PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation;
    PFNGLUNIFORMMATRIX4FVPROC UniformMatrix4fv;
    PFNGLUNIFORM2FPROC Uniform2f;
    PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog;
    /* Optional: without them there is no reset report, no context attributes
     * or no swap interval. */
    PFNGLGETGRAPHICSRESETSTATUSARBPROC GetGraphicsResetStatus;
    PFNGLXCREATECONTEXTATTRIBSARBPROC CreateContextAttribs;
    PFNGLXSWAPINTERVALEXTPROC SwapIntervalExt;
    PFNGLXSWAPINTERVALMESAPROC SwapIntervalMesa;
};

/* Binds the entry points; false (logged) when a required one is missing. */
bool VPD3DStartup();
void VPD3DCleanup();
/* The bound table, or null before start-up, after clean-up or when binding failed. */
const TVPGlFuncs *VPGlFuncs();

#endif
