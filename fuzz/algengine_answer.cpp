// The recorder's answers of the engine list, the engine tasks and the
// big-data settings. Each record sits alone on the heap; counts must stay
// within the records and texts terminated.
#include <memory>

#include "api/analysis/algenginexml.h"
#include "fuzztext.h"

namespace {

// Fixes the answer's name, so that the three-argument parser fits the text-and-record shape that
// FuzzParseAlone is given elsewhere.
int LoadCreate(char *psz, s32 *pn) { return ParseXmlAlgEngineTaskId(psz, "LoadAlgEngineCreatResp", pn); }

// Aborts on an upload count outside 0 to NET_MAX_VAP_UPLOAD_NUM. The maximum itself passes,
// because a full list is valid.
void CheckUploads(s32 nNum)
{
    if (nNum < 0 || nNum > NET_MAX_VAP_UPLOAD_NUM) {
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::unique_ptr<TNetAlgEngineList> pEngines;
    if (FuzzParseKept(pby, n, ParseXmlGetAlgEngineList, &pEngines, false) != nullptr) {
        if (pEngines->nNum < 0 || pEngines->nNum > NET_MAX_ALG_ENGINE_NUM) {
            abort();
        }
        // Walks the whole array rather than the first nNum entries, so names past the count must
        // be terminated too.
        for (const TNetAlgEngineInfo &t : pEngines->atAlgEngine) {
            FuzzCheckTerminated(t.szName, sizeof(t.szName));
        }
    }
    std::unique_ptr<TNetAisVAPDataCfgList> pCfg;
    if (FuzzParseKept(pby, n, ParseXmlGetVAPDataCfg, &pCfg, false) != nullptr) {
        if (pCfg->nNum < 0 || pCfg->nNum > NET_MAX_VAP_CHN_NUM) {
            abort();
        }
        // Entries past nNum are checked as well: a parser that leaves stray counts in an unused
        // entry also ends in abort.
        for (const TNetAisVAPDataCfg &t : pCfg->atVAPDataCfg) {
            CheckUploads(t.tEventVideo.nUploadNum);
            CheckUploads(t.tCommonVideo.nUploadNum);
            CheckUploads(t.tCommonAudio.nUploadNum);
            CheckUploads(t.tCommonPic.nUploadNum);
            if (t.tEventVideo.nEventNum < 0 || t.tEventVideo.nEventNum > NET_MAX_VAP_EVENT_NUM ||
                t.tGuardTime.nNum < 0 || t.tGuardTime.nNum > NET_MAX_DETECT_DAY_NUM) {
                abort();
            }
            // psz is only a pointer here, so the bound comes from the size of one row of the
            // array.
            for (const char *psz : t.tEventVideo.aszEventName) {
                FuzzCheckTerminated(psz, sizeof(t.tEventVideo.aszEventName[0]));
            }
        }
    }
    FuzzParseAlone(pby, n, LoadCreate);
    FuzzParseAlone(pby, n, ParseXmlUnloadAlgEngineProgress);
    return 0;
}
