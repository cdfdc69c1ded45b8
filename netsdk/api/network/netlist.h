/*
 * The list shapes of the network answers. A list never reports entries it
 * does not hold: one that announces entries but holds none reports 0.
 */
#ifndef NETSDK_API_NETWORK_NETLIST_H
#define NETSDK_API_NETWORK_NETLIST_H

#include "api/frame/apianswer.h"
#include "api/frame/apifn.h"
#include "core/xml/xmlhelper.h"
#include "ulx/ulxtypes.h"

/* A decimal count text held to 0..dwCapacity (a missing text is 0). */
u32 NetCount(const char *pszCount, u32 dwCapacity);

/*
 * Entries from the first child named pszFirst and its following siblings,
 * whatever their names, at most dwMax of them, each read with fnEntry.
 * Returns how many were read.
 */
u32 NetReadFromFirst(const TXmlNode *ptList, const char *pszFirst, u32 dwMax,
                     TApiFn<bool(const TXmlNode *, u32)> fnEntry, bool *pbEntryFailed = nullptr);

/*
 * A counted list holding dwAnnounced entries (already held to the record's
 * array): from the first child named pszFirst (whatever the name when null).
 * *pnNum gets dwAnnounced, or 0 when no entry is there at all; false when
 * the entries end before dwAnnounced or fnEntry says no.
 */
bool NetReadCounted(const TXmlNode *ptList, const char *pszFirst, u32 dwAnnounced, s32 *pnNum,
                    TApiFn<bool(const TXmlNode *, u32)> fnEntry);

#endif
