// The recorder's answers of the detection-schedule and linkage getters, both
// twins. Each record sits alone on the heap; counts must stay within the
// records and texts terminated.
#include <memory>

#include "api/analysis/detectxml.h"
#include "fuzztext.h"

namespace {

// These four fix the parser's middle flag, so that both twins share one signature. The braced
// lists below need that: their elements must have a single type for the loop variable to be
// deduced.
int TimePerson(char *psz, TNetDetectTimeList *pt) { return ParseXmlGetDetectTime(psz, false, pt); }
int TimeRule(char *psz, TNetDetectTimeList *pt) { return ParseXmlGetDetectTime(psz, true, pt); }
int LinkPerson(char *psz, TNetDetectLinkMode *pt) { return ParseXmlGetLinkMode(psz, false, pt); }
int LinkRule(char *psz, TNetDetectLinkMode *pt) { return ParseXmlGetLinkMode(psz, true, pt); }

void CheckTime(const TNetDetectTimeList &t)
{
    if (t.nNum < 0 || t.nNum > NET_MAX_DETECT_DAY_NUM) {
        abort();
    }
    // Days beyond nNum are checked as well, so a record with nNum at 0 still needs a valid nSegNum
    // in each day.
    for (const TNetDetectDayTime &tDay : t.atDayTime) {
        if (tDay.nSegNum < 0 || tDay.nSegNum > NET_MAX_DETECT_SEG_NUM) {
            abort();
        }
    }
}

void CheckLink(const TNetDetectLinkMode &t)
{
    // Must come before the loop below, which uses nOutNum as its bound when indexing atOut.
    if (t.nOutNum < 0 || t.nOutNum > NET_MAX_LINK_OUT_NUM || t.nPtzNum < 0 || t.nPtzNum > NET_MAX_LINK_PTZ_NUM ||
        t.nUploadNum < 0 || t.nUploadNum > NET_MAX_LINK_UPLOAD_NUM) {
        abort();
    }
    // Only the counted outputs are read, unlike the days in CheckTime; with nOutNum at 0 no output
    // text is checked.
    for (s32 i = 0; i < t.nOutNum; i++) {
        FuzzCheckTerminated(t.atOut[i].szId, sizeof(t.atOut[i].szId));
        FuzzCheckTerminated(t.atOut[i].szName, sizeof(t.atOut[i].szName));
    }
    FuzzCheckTerminated(t.szRec, sizeof(t.szRec));
    FuzzCheckTerminated(t.szSnap, sizeof(t.szSnap));
    FuzzCheckTerminated(t.szText, sizeof(t.szText));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    for (auto fn : {TimePerson, TimeRule}) {
        // Declared inside the loop, so each twin starts with an empty pointer and its record is
        // freed before the next pass.
        std::unique_ptr<TNetDetectTimeList> p;
        if (FuzzParseKept(pby, n, fn, &p, false) != nullptr) {
            CheckTime(*p);
        }
    }
    for (auto fn : {LinkPerson, LinkRule}) {
        std::unique_ptr<TNetDetectLinkMode> p;
        if (FuzzParseKept(pby, n, fn, &p, false) != nullptr) {
            CheckLink(*p);
        }
    }
    return 0;
}
