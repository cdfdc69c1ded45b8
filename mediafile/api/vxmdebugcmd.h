/* The library's debug commands, called by name from the platform's console. */
#ifndef MEDIAFILE_VXMDEBUGCMD_H
#define MEDIAFILE_VXMDEBUGCMD_H

#include "ulx/ulxtypes.h"

ULX_API void vxmfilehelp(void);
ULX_API void vxmfiledebugon(void);
ULX_API void vxmfiledebugoff(void);
ULX_API void vxmfiletimeron(void);
ULX_API void vxmfiletimeroff(void);
ULX_API void vxmfiledebug(s32 nLevel);
ULX_API void asferrdebug(void);
ULX_API void asfmem(s32 n);
ULX_API void setasfprint(s32 n);
ULX_API int asffileinfo(void);
ULX_API void asfdebuginfo(s32 nIndex, s32 nLevel);
ULX_API void asflibversion(void);
ULX_API void asflibhelp(void);

/* Registers the commands (with mp4libversion) under szModule in the console's
 * table and, with bRegistModule, adds the module to the console's list (a
 * module that registered itself already passes false); later calls change
 * nothing. */
void VxmFileRegistDebugCmds(const char *szModule, bool bRegistModule = true);

#endif
