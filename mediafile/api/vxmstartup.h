/*
 * Reference-counted start-up and clean-up of the library: the first start-up
 * starts the ASF library and the file timer thread, the clean-up that brings
 * the count back to 0 stops both. mediastowdll also starts and stops its copy
 * of the platform; the player engine's copy leaves the platform to the engine.
 */
#ifndef MEDIAFILE_VXMSTARTUP_H
#define MEDIAFILE_VXMSTARTUP_H

#include "ulx/ulxtypes.h"

/* The console port and names of mediastowdll. */
#define VXM_TELNET_PORT 2600
#define VXM_PROMPT "VxmFile"
#define VXM_MODULE_NAME "libmediastowdll.so"

void VxmFileStartUp();
void VxmFileCleanUp();
u32 VxmFileStartCount();

#endif
