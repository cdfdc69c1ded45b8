// The capability, language and summer-time answers of a recorder.
#include "api/devinfo/devinfoxml.h"
#include "fuzztext.h"

// Runs one input through three parsers in turn, each filling its own record; the text checks run
// whatever a parser made of the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::vector<char> vText = FuzzText(pby, n);
    TNetNvrCap tCap;
    // Without this, a text the parser leaves unset would be stack garbage when checked.
    memset(&tCap, 0, sizeof(tCap));
    ParseXmlGetNvrCap(vText.data(), &tCap);
    FuzzCheckTerminated(tCap.szDevModel, sizeof(tCap.szDevModel));

    // Built afresh, since the previous parser had a writable pointer to the text.
    vText = FuzzText(pby, n);
    TNetGuiLangInfo tLang;
    memset(&tLang, 0, sizeof(tLang));
    ParseXmlGetCurLang(vText.data(), &tLang);

    vText = FuzzText(pby, n);
    TNetSummerInfo tSummer;
    memset(&tSummer, 0, sizeof(tSummer));
    ParseXmlGetSummerInfo(vText.data(), &tSummer);
    // Both ends of the period, two texts each.
    for (const TNetSummerTime *pt : {&tSummer.tBegin, &tSummer.tEnd}) {
        FuzzCheckTerminated(pt->szLocalTime, sizeof(pt->szLocalTime));
        FuzzCheckTerminated(pt->szUTCTime, sizeof(pt->szUTCTime));
    }
    return 0;
}
