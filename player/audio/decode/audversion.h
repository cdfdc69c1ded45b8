/* The version of the four audio modules: one number for all, and one text
 * per module, "<module> 0.1.0 <build> 4293". */
#ifndef RENDIX_AUDIO_DECODE_AUDVERSION_H
#define RENDIX_AUDIO_DECODE_AUDVERSION_H

#include "rdxexport.h"

#define VXAUD_VERSION 0x10000

/* One function under the names VXAD_, VXAE_, VXAP_, VXAC_ and VXVE_GetVersion. */
RDX_API int VXAD_GetVersion(void);
RDX_API int VXAE_GetVersion(void);
RDX_API int VXAP_GetVersion(void);
RDX_API int VXAC_GetVersion(void);
RDX_API int VXVE_GetVersion(void);

/* The text of a module ("vxaudiodecode", build 3742, ...), at most nCapacity
 * characters and no terminating zero; its full length. */
int AudVersionText(const char *szModule, int nBuild, char *pBuf, int nCapacity);
/* What each module's GetVersionEx does: with pnLen, the text's length in it
 * and, with pBuf, the text (at most 1024 characters, no terminating zero);
 * VXAUD_VERSION always. */
int AudGetVersionEx(const char *szModule, int nBuild, char *pBuf, int *pnLen);

#endif
