/* The time-zone texts that recorder and camera answers carry, as the index of the SDK's eTimeZone fields. */
#ifndef NETSDK_CORE_XML_NETTIMEZONE_H
#define NETSDK_CORE_XML_NETTIMEZONE_H

#include "ulx/ulxtypes.h"

/* "-12:00" (0) to "+13:00" (33); the basic set lacks index 23, "+05:45". */
#define NET_TIMEZONE_COUNT 34
#define NET_TIMEZONE_INDEX_0545 23

/* The text of an index, or null for an index outside the set (bWith0545: the extended set of 34). */
const char *NetTimeZoneText(u32 dwIndex, bool bWith0545);
/* The index of a text (exact match) into *pdwIndex; false, *pdwIndex unchanged, for a text outside the set. */
bool NetTimeZoneIndex(const char *pszText, bool bWith0545, u32 *pdwIndex);

#endif
