#include "core/xml/netlang.h"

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
