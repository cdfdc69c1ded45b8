/* The language words that logins ask for and that the device's language answer names. */
#ifndef NETSDK_CORE_XML_NETLANG_H
#define NETSDK_CORE_XML_NETLANG_H

#include "ulx/ulxtypes.h"

typedef struct TNetLangWord {
    u32 eLanguage;        /* a single bit */
    const char* pszWord;
} TNetLangWord;

/* The table in value order; *pnCount gets its length. */
const TNetLangWord* NetLangTable(u32* pnCount);
/* The word of one language value, or null for any other value. */
const char* NetLangWord(u32 eLanguage);

#endif
