/*
 * Looks up OpenGL and GLX entry points by name and hands them out as one table. VPD3DStartup fills
 * a local table, copies it to g_tFuncs and then raises g_bBound; VPGlFuncs gives the table out
 * while that flag is up, and VPD3DCleanup lowers it. Start-up has to succeed before the table can
 * be had.
 */
#include "video/render/glbind.h"

#include <atomic>

#include "rdxlog.h"

namespace {

TVPGlFuncs g_tFuncs;
std::atomic<bool> g_bBound{false};

// Writes the address into the table member itself, so T follows from the member's type; a null
// address counts as missing.
template <typename T>
bool Bind(T *pf, const char *szName)
{
    *pf = reinterpret_cast<T>(glXGetProcAddressARB(reinterpret_cast<const GLubyte *>(szName)));
    return *pf != nullptr;
}

}  // namespace

bool VPD3DStartup()
{
    if (g_bBound) {
        return true;
    }
    TVPGlFuncs t = {};
    // The chain stops at the first name not found. It fills only t, so a failed attempt leaves
    // g_tFuncs as it was.
    const bool bOk = Bind(&t.GenFramebuffers, "glGenFramebuffers") &&
                     Bind(&t.DeleteFramebuffers, "glDeleteFramebuffers") &&
                     Bind(&t.BindFramebuffer, "glBindFramebuffer") &&
                     Bind(&t.FramebufferTexture2D, "glFramebufferTexture2D") &&
                     Bind(&t.CheckFramebufferStatus, "glCheckFramebufferStatus") &&
                     Bind(&t.BlitFramebuffer, "glBlitFramebuffer") && Bind(&t.CreateShader, "glCreateShader") &&
                     Bind(&t.ShaderSource, "glShaderSource") && Bind(&t.CompileShader, "glCompileShader") &&
                     Bind(&t.GetShaderiv, "glGetShaderiv") && Bind(&t.DeleteShader, "glDeleteShader") &&
                     Bind(&t.CreateProgram, "glCreateProgram") && Bind(&t.AttachShader, "glAttachShader") &&
                     Bind(&t.LinkProgram, "glLinkProgram") && Bind(&t.GetProgramiv, "glGetProgramiv") &&
                     Bind(&t.UseProgram, "glUseProgram") && Bind(&t.DeleteProgram, "glDeleteProgram") &&
                     Bind(&t.GetUniformLocation, "glGetUniformLocation") && Bind(&t.Uniform1i, "glUniform1i") &&
                     Bind(&t.ActiveTexture, "glActiveTexture") && Bind(&t.GenBuffers, "glGenBuffers") &&
                     Bind(&t.DeleteBuffers, "glDeleteBuffers") && Bind(&t.BindBuffer, "glBindBuffer") &&
                     Bind(&t.BufferData, "glBufferData") && Bind(&t.VertexAttribPointer, "glVertexAttribPointer") &&
                     Bind(&t.EnableVertexAttribArray, "glEnableVertexAttribArray") &&
                     Bind(&t.DisableVertexAttribArray, "glDisableVertexAttribArray") &&
                     Bind(&t.BindAttribLocation, "glBindAttribLocation") &&
                     Bind(&t.UniformMatrix4fv, "glUniformMatrix4fv") && Bind(&t.Uniform2f, "glUniform2f") &&
                     Bind(&t.GetShaderInfoLog, "glGetShaderInfoLog");
    if (!bOk) {
        RdxPrintLog(RDX_LOG_ERROR, "VideoPlayer", "D3D.Init Direct3DCreate9Ex failed %d", -1);
        return false;
    }
    // A null here does not fail start-up, so these four members must be tested before use.
    Bind(&t.GetGraphicsResetStatus, "glGetGraphicsResetStatusARB");
    Bind(&t.CreateContextAttribs, "glXCreateContextAttribsARB");
    Bind(&t.SwapIntervalExt, "glXSwapIntervalEXT");
    Bind(&t.SwapIntervalMesa, "glXSwapIntervalMESA");
    // The copy comes before the flag, so a thread that sees g_bBound true also sees the full
    // table.
    g_tFuncs = t;
    g_bBound = true;
    return true;
}

void VPD3DCleanup()
{
    // Lowers the flag only: pointers handed out earlier still lead to the static table, and the
    // next start-up binds anew.
    g_bBound = false;
}

const TVPGlFuncs *VPGlFuncs()
{
    return g_bBound ? &g_tFuncs : nullptr;
}
