/*
 * The ASF files open through the reader and writer classes, for the debug
 * commands: at most 400 are listed (more are opened, but not listed).
 */
#ifndef MEDIAFILE_ASFFILETABLE_H
#define MEDIAFILE_ASFFILETABLE_H

#include <string>

#include "ulx/ulxtypes.h"

class CVxvASFFile;

#define ASF_FILE_TABLE_SIZE 400
#define ASF_FILE_NAME_MAX 127

void AsfFileTableAdd(CVxvASFFile *pFile, const char *szName);
/* Removes every entry of pFile; later entries move down in order. */
void AsfFileTableRemove(CVxvASFFile *pFile);
u32 AsfFileTableCount();
/* The name listed at position dwIndex (from 0), empty past the end. */
std::string AsfFileTableName(u32 dwIndex);

/* asffileinfo: the count and names; returns the count. */
int AsfPrintFileInfo();
/* asfdebuginfo: the debug prints of file nIndex (from 1) at nLevel, or of
 * every file for an index out of range. */
void AsfPrintDebugInfo(s32 nIndex, s32 nLevel);

#endif
