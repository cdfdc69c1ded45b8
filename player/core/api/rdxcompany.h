/* Which kind of play port a company key opens, and the registry of the
 * libraries of the GA/T 669 companies. The registry lives for the process and
 * changes only under the engine lock. */
#ifndef RENDIX_CORE_API_RDXCOMPANY_H
#define RENDIX_CORE_API_RDXCOMPANY_H

#include <stdint.h>

#include <string>

#include "rdxdevproxy.h"

enum ERdxPortKind {
    RDX_KIND_OWN = 0,    /* null, "" or "vexanor" */
    RDX_KIND_VENDOR,     /* "dh", "hk", "td" */
    RDX_KIND_GAT669      /* any other key */
};

ERdxPortKind RdxPortKindOf(const char *szCompany);
/* Keys other than the own kind's name a library folder: letters, digits, '_'
 * and '-', 1 to 31 of them. */
bool RdxCompanyKeyValid(const char *szCompany);

/* A new GA/T 669 port object for the company, or null. */
IDevProxy *CreateGAT669ByRegisterPath(const char *szCompany);
/* A new vendor adapter object; *phLib receives the adapter library's handle. */
IDevProxy *RdxCreateAdapterProxy(const char *szCompany, void **phLib);

struct TRdxCompanyEntry {
    std::string sPath;
    void *hLib; /* the loaded library, or null */
};
/* For the tests: the company's entry, false when absent. */
bool RdxCompanyLookup(const char *szCompany, TRdxCompanyEntry *ptEntry);
/* The last clean-up, under the engine lock: frees every library the registry
 * holds and empties it. */
void RdxCompanyClearLocked(void);

#endif
