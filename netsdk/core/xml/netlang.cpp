/*
 * Translates between single-bit language values and their words, in both directions. One table
 * holds the pairs; the text searches use plain, case-sensitive substring matches.
 */
#include "core/xml/netlang.h"

#include <string.h>

static const TNetLangWord s_atLangWords[] = {
    {1, "simplified_chinese"},
    {2, "traditional_chinese"},
    {4, "english"},
    {8, "spain"},
    {16, "turkey"},
    {32, "russian"},
    {64, "arabic"},
    {128, "czech"},
    {256, "korean"},
};

// The order in which a device's language text is searched: the first word found wins.
static const u32 s_adwFindOrder[] = {1, 4, 8, 16, 2, 32, 64, 128, 256};

const TNetLangWord* NetLangTable(u32* pnCount)
{
    if (pnCount != nullptr) {
        *pnCount = sizeof(s_atLangWords) / sizeof(s_atLangWords[0]);
    }
    return s_atLangWords;
}

const char* NetLangWord(u32 eLanguage)
{
    for (const TNetLangWord& tWord : s_atLangWords) {
        if (tWord.eLanguage == eLanguage) {
            return tWord.pszWord;
        }
    }
    return nullptr;
}

// For example, "english,russian" gives 4 | 32 = 36.
u32 NetLangOffer(const char* pszOffer)
{
    u32 dwMask = 0;
    for (const TNetLangWord& tWord : s_atLangWords) {
        if (pszOffer != nullptr && strstr(pszOffer, tWord.pszWord) != nullptr) {
            dwMask |= tWord.eLanguage;
        }
    }
    return dwMask;
}

u32 NetLangFind(const char* pszText)
{
    for (u32 eLanguage : s_adwFindOrder) {
        // Each value in s_adwFindOrder must also be in the table, since otherwise NetLangWord
        // would hand a null word to strstr.
        if (pszText != nullptr && strstr(pszText, NetLangWord(eLanguage)) != nullptr) {
            return eLanguage;
        }
    }
    return 0;
}
