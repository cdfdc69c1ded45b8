/*
 * Every ASF engine alive, opened or not: the last clean-up closes them and
 * takes back their blocks before it frees the pools they draw from, so that
 * their owners may still close and destroy them afterwards.
 */
#ifndef MEDIAFILE_ASFENGINES_H
#define MEDIAFILE_ASFENGINES_H

#include "ulx/ulxtypes.h"

class CVxvASFFile;

void AsfEngineAdd(CVxvASFFile *pFile);
void AsfEngineRemove(CVxvASFFile *pFile);
/* Closes every engine alive and frees what it holds; the number of engines. */
u32 AsfCloseEveryEngine();

#endif
