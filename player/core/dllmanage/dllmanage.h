/* The binding's inside: the engine directory and the test seams. */
#ifndef RENDIX_CORE_DLLMANAGE_DLLMANAGE_H
#define RENDIX_CORE_DLLMANAGE_DLLMANAGE_H

#include <string>

#include "core/dllmanage/dllmodules.h"

/* The directory of the module given to Dll_StartUp; empty when none. */
std::string GetDllManageDirectory(void);
/* For tests: make the system look older than what the hardware runtime needs. */
void DllManageSetPre7(bool bPre7);
/* For tests: the handle of a slot, null when not loaded. */
void *DllManageHandle(ERdxLib e);

#endif
