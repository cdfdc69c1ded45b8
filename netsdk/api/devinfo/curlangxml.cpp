// The device's language answer: the offered languages and the current one.
#include <string.h>

#include "api/devinfo/devinfoxml.h"
#include "core/xml/netlang.h"
#include "core/xml/xmlhelper.h"

namespace {

// The order in which the current language's text is searched: the first word found wins.
const u32 kCurLangOrder[] = {1, 4, 8, 16, 2, 32, 64, 128, 256};

}  // namespace

bool ParseXmlGetCurLang(char *pszAnswer, TNetGuiLangInfo *ptLang)
{
    if (pszAnswer == nullptr || ptLang == nullptr) {
        return false;
    }
    ptLang->dwSupportLang = 0;
    ptLang->eCurLang = 0;
    TXmlDoc tDoc;
    const TXmlNode *ptResp = XmlSafeParse(&tDoc, pszAnswer) ? tDoc.first_node("GetCurLangResp") : nullptr;
    const TXmlNode *ptLanguage = ptResp != nullptr ? ptResp->first_node("Language") : nullptr;
    if (ptLanguage == nullptr) {
        return false;
    }
    // The device names its offer in its first attribute, whatever it calls it.
    const rapidxml::xml_attribute<char> *ptOffer = ptLanguage->first_attribute();
    if (ptOffer != nullptr) {
        u32 nCount = 0;
        const TNetLangWord *ptWords = NetLangTable(&nCount);
        for (u32 i = 0; i < nCount; i++) {
            if (strstr(ptOffer->value(), ptWords[i].pszWord) != nullptr) {
                ptLang->dwSupportLang |= ptWords[i].eLanguage;
            }
        }
    }
    for (u32 eLanguage : kCurLangOrder) {
        if (strstr(ptLanguage->value(), NetLangWord(eLanguage)) != nullptr) {
            ptLang->eCurLang = eLanguage;
            break;
        }
    }
    return true;
}
