/*
 * Finds the last occurrence of one string in another by comparing at each start from the right; an
 * empty szSub matches at strlen(szText).
 */
#include "rdxstring.h"

#include <string.h>

int rfind(const char *szText, const char *szSub)
{
    if (szText == nullptr || szSub == nullptr) {
        return -1;
    }
    const size_t nText = strlen(szText);
    const size_t nSub = strlen(szSub);
    if (nSub > nText) {
        return -1;
    }
    for (size_t i = nText - nSub + 1; i-- > 0;) {
        if (strncmp(szText + i, szSub, nSub) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
