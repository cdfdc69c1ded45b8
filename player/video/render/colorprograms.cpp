/*
 * Holds the shader sources as text pieces and assembles them into linked programs. VxBuildProgram
 * puts a version line in front of the shared vertex body and of a fragment body chosen by kind,
 * compiles both through CompileShader and links them. The two picture kinds differ only in how
 * they obtain Y, U and V, and share Adjust for the rest. A GL context must be current for all of
 * it.
 */
#include "video/render/colorprograms.h"

#include <stdio.h>

#include <string>

#include "rdxlog.h"

namespace {

const char *const kVertexBody =
    "in vec4 aPos;\n"
    "in vec2 aUv;\n"
    "uniform vec2 vTarget;\n"
    "out vec2 vUv;\n"
    "void main() {\n"
    "  vUv = aUv;\n"
    // Positions name pixel centres by whole numbers; the target holds its
    // rows top first, so y needs no flip.
    "  gl_Position = vec4((aPos.xy + 0.5) / vTarget * 2.0 - 1.0, 0.0, 1.0);\n"
    "}\n";

// Contrast, brightness, then the colour matrix on RGB; the matrix arrives
// transposed so that the row vector multiplies it from the left.
const char *const kAdjust =
    "in vec2 vUv;\n"
    "uniform mat4 colorMatrix;\n"
    "uniform int nContrast;\n"
    "uniform int nBright;\n"
    "out vec4 oColour;\n"
    "vec4 Adjust(float y, float u, float v) {\n"
    "  float c = float(nContrast);\n"
    "  float k = nContrast <= 64 ? c / 64.0 : 1.0 + (c - 64.0) / 160.0;\n"
    "  float Y = k * y;\n"
    "  float U = k * u;\n"
    "  float V = k * v;\n"
    "  float Y2 = Y;\n"
    "  float U2 = U;\n"
    "  float V2 = V;\n"
    "  if (nBright != 64) {\n"
    "    float b = float(nBright) / 64.0;\n"
    "    float g = nBright < 64 ? b : 2.0 - b;\n"
    "    float o = nBright < 64 ? 30.0 * (1.0 - b) / 255.0 : b - 1.0;\n"
    "    float h = nBright < 64 ? 1.0 : 0.7;\n"
    "    Y2 = Y * g + o;\n"
    "    if (Y > 0.05) {\n"
    "      U2 = Y2 * g * h * U / Y;\n"
    "      V2 = Y2 * g * h * V / Y;\n"
    "    }\n"
    "  }\n"
    "  Y2 = clamp(Y2, 0.0, 1.0);\n"
    "  U2 = clamp(U2, -0.436, 0.436);\n"
    "  V2 = clamp(V2, -0.615, 0.615);\n"
    "  vec3 rgb = vec3(Y2 + 1.13983 * V2, Y2 - 0.39465 * U2 - 0.5806 * V2, Y2 + 2.03211 * U2);\n"
    "  rgb = (vec4(rgb, 0.0) * colorMatrix).rgb;\n"
    "  return vec4(clamp(rgb, 0.0, 1.0), 0.0);\n"
    "}\n";

// Chroma is stored around the middle of the texture range, so 0.5 is taken off to centre it on 0
// before Adjust scales it.
const char *const kYuvMain =
    "uniform sampler2D YTextue;\n"
    "uniform sampler2D UTextue;\n"
    "uniform sampler2D VTextue;\n"
    "void main() {\n"
    "  oColour = Adjust(texture(YTextue, vUv).r, texture(UTextue, vUv).r - 0.5, texture(VTextue, vUv).r - 0.5);\n"
    "}\n";

// RGB is turned into Y, U and V first so that Adjust serves both kinds. The U and V weights each
// sum to 0, so white gives Y 1 and no chroma.
const char *const kRgbMain =
    "uniform sampler2D Tex0S;\n"
    "void main() {\n"
    "  vec3 c = texture(Tex0S, vUv).rgb;\n"
    "  oColour = Adjust(dot(c, vec3(0.299, 0.587, 0.114)), dot(c, vec3(-0.147, -0.289, 0.436)),\n"
    "                   dot(c, vec3(0.615, -0.515, -0.1)));\n"
    "}\n";

// Texels without any alpha leave the picture as it is.
const char *const kOsdMain =
    "in vec2 vUv;\n"
    "uniform sampler2D OsdTex;\n"
    "out vec4 oColour;\n"
    "void main() {\n"
    "  vec4 c = texture(OsdTex, vUv);\n"
    "  if (c.a <= 0.0) discard;\n"
    "  oColour = c;\n"
    "}\n";

// Returns a shader that the caller must delete, or 0 after logging the compiler's message and
// deleting the failed one.
GLuint CompileShader(const TVPGlFuncs *pf, GLenum nType, const std::string &strSource)
{
    const GLuint n = pf->CreateShader(nType);
    const char *sz = strSource.c_str();
    pf->ShaderSource(n, 1, &sz, nullptr);
    pf->CompileShader(n);
    GLint nOk = 0;
    pf->GetShaderiv(n, GL_COMPILE_STATUS, &nOk);
    if (!nOk) {
        char szLog[512] = {0};
        pf->GetShaderInfoLog(n, sizeof(szLog) - 1, nullptr, szLog);
        RdxPrintLog(RDX_LOG_ERROR, "VideoPlayer", "colour program compile failed: %s", szLog);
        pf->DeleteShader(n);
        return 0;
    }
    return n;
}

}  // namespace

int VxGlslVersion()
{
    const char *sz = reinterpret_cast<const char *>(glGetString(GL_SHADING_LANGUAGE_VERSION));
    int nMajor = 0;
    int nMinor = 0;
    // Text after the two numbers is ignored, so a string starting with "4.60" gives 460. A null
    // string, as without a current context, gives 0, which VxBuildProgram then refuses.
    if (sz == nullptr || sscanf(sz, "%d.%d", &nMajor, &nMinor) != 2) {
        return 0;
    }
    return nMajor * 100 + nMinor;
}

GLuint VxBuildProgram(const TVPGlFuncs *pf, int nKind, int nGlslVersion)
{
    if (nGlslVersion < VX_GLSL_MIN) {
        return 0;
    }
    // The version line has to come first in a shader, so both sources start with it.
    const std::string strHead = nGlslVersion >= VX_GLSL_FULL ? "#version 150\n" : "#version 130\n";
    std::string strFragment = strHead;
    if (nKind == VX_PROG_OSD) {
        strFragment += kOsdMain;
    } else {
        // kAdjust declares the inputs, the output and the function that the main part uses, so it
        // goes before it. Any kind other than OSD and YUV gets the RGB main.
        strFragment += kAdjust;
        strFragment += nKind == VX_PROG_YUV ? kYuvMain : kRgbMain;
    }
    const GLuint nVs = CompileShader(pf, GL_VERTEX_SHADER, strHead + kVertexBody);
    const GLuint nFs = nVs != 0 ? CompileShader(pf, GL_FRAGMENT_SHADER, strFragment) : 0;
    GLuint nProgram = 0;
    if (nVs != 0 && nFs != 0) {
        nProgram = pf->CreateProgram();
        pf->AttachShader(nProgram, nVs);
        pf->AttachShader(nProgram, nFs);
        // Attribute locations take effect at the link, so they are bound before it.
        pf->BindAttribLocation(nProgram, 0, "aPos");
        pf->BindAttribLocation(nProgram, 1, "aUv");
        pf->LinkProgram(nProgram);
        GLint nOk = 0;
        pf->GetProgramiv(nProgram, GL_LINK_STATUS, &nOk);
        if (!nOk) {
            RdxPrintLog(RDX_LOG_ERROR, "VideoPlayer", "colour program link failed, kind %d", nKind);
            pf->DeleteProgram(nProgram);
            nProgram = 0;
        }
    }
    // GL keeps a shader that is attached to a program until the program goes, so both can be
    // deleted here whether or not the link succeeded.
    if (nVs != 0) {
        pf->DeleteShader(nVs);
    }
    if (nFs != 0) {
        pf->DeleteShader(nFs);
    }
    return nProgram;
}
