// The device's language answer: the offered languages and the current one.
#include "api/devinfo/devinfoxml.h"
#include "core/xml/netlang.h"
#include "core/xml/xmlhelper.h"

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
    ptLang->dwSupportLang = ptOffer != nullptr ? NetLangOffer(ptOffer->value()) : 0;
    ptLang->eCurLang = NetLangFind(ptLanguage->value());
    return true;
}
