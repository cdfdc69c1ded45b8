// The recorder's answers of the analysis capability queries: the processing
// limits with their nested upload lists, the upload capability lists, the
// searches, libraries, engines and a channel's capability. Each record sits
// alone on the heap, so the address checker sees a parser that writes past it.
#include "api/analysis/aicapxml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    FuzzParseAlone(pby, n, ParseXmlAiProcessCap);
    FuzzParseAlone(pby, n, ParseXmlGetNvrAiuCap);
    FuzzParseAlone(pby, n, ParseXmlGetNvrVAPDataCap);
    FuzzParseAlone(pby, n, ParseXmlGetSearchCap);
    FuzzParseAlone(pby, n, ParseXmlGetCtrlLibCap);
    FuzzParseAlone(pby, n, ParseXmlGetAlgEngineCap);
    FuzzParseAlone(pby, n, ParseXmlGetAisChnCap);
    return 0;
}
