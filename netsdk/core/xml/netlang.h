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
/* An offer of languages: the OR of the values whose word occurs in the text (0 for none or null). */
u32 NetLangOffer(const char* pszOffer);
/* The language that a device's text names: the first value whose word occurs in it, searched in the order
 * simplified_chinese, english, spain, turkey, traditional_chinese, russian, arabic, czech, korean; 0 for none. */
u32 NetLangFind(const char* pszText);

#endif
