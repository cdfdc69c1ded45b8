// One result page of 150 recordings: NET_GetRecTaskResult against the demo
// recorder (its 2 MB zeroed block included) beside rapidxml parsing the same
// answer alone and beside a bare 2 MB zeroed allocation, in the same run; and
// the page parser alone beside rapidxml, without the exchange.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "api/record/recsearchxml.h"
#include "benchrecorder.h"
#include "benchvs.h"
#include "core/xml/rapidxml_inc.h"
#include "netsdk.h"
#include "recsim_fixture.h"
#include "ulx/debuglog.h"

namespace {

// Builds one XML answer of 150 recordings and measures work on it: fetching the page through the
// SDK, and reading it with the SDK's page parser, each beside a reference. PageLogin gives the
// answer to the demo recorder before opening a session, and PageCallBeside hands that session's
// calls and the chosen reference to benchvs::RunBeside. The text is built once and shared, so the
// parsers run on copies. Calls that fail or yield another item count are added up in the failed
// counter.
const std::string &PageAnswer()
{
    static const std::string s_str = [] {
        std::string str = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GetQueryResultResp><IsFinished>true</IsFinished>"
                          "<TotalNum>150</TotalNum><RealNum>150</RealNum><RecList num=\"150\">";
        for (int i = 0; i < 150; i++) {
            char ach[512];
            // The index counts minutes from midnight, split into hour and minute: 75 gives 01:15
            // and the last, 149, gives 02:29.
            snprintf(ach, sizeof(ach),
                     "<Rec><Size>%d</Size><Beg>2023-07-03T%02d:%02d:00.000</Beg><Dur>60000</Dur><Event>motive</Event>"
                     "<Locked>false</Locked><ThumbnailUrl>/thumbnail/rec-%d-ch1.jpg</ThumbnailUrl>"
                     "<RecUri>/record/rec-%d-ch1.mp4</RecUri></Rec>",
                     1000000 + i, i / 60, i % 60, i, i);
            str += ach;
        }
        return str + "</RecList></GetQueryResultResp>\n";
    }();
    return s_str;
}

// Zero means no session, so an answer the recorder refuses ends the benchmark the same way as a
// missing recorder or a failed reset.
u32 PageLogin(CRecSim *pRec)
{
    if (!pRec->AddAnswer({{"method", "POST"}, {"path", "/nvrcgi/record/GetQueryResult"}, {"auth", "none"},
                          {"body", PageAnswer()}})) {
        return 0;
    }
    return benchrec::Login(pRec);
}

void RapidxmlAlone(std::vector<char> *pvText)
{
    const std::string &str = PageAnswer();
    // parse<0> writes terminators into the text it reads, so each pass needs a fresh copy; the
    // extra byte brings the closing null at which rapidxml stops.
    memcpy(pvText->data(), str.c_str(), str.size() + 1);
    rapidxml::xml_document<char> tDoc;
    tDoc.parse<0>(pvText->data());
    benchmark::DoNotOptimize(tDoc.first_node());
}

void ZeroedBlock()
{
    char *p = static_cast<char *>(calloc(1, REC_PAGE_BUF_SIZE));
    // Showing the pointer to DoNotOptimize keeps the compiler from dropping the otherwise unused
    // calloc and free pair.
    benchmark::DoNotOptimize(p);
    free(p);
}

// bRapidxml: the reference is rapidxml's parse of the answer, else the bare zeroed block.
void PageCallBeside(benchmark::State &state, bool bRapidxml)
{
    CRecSim *pRec = benchrec::Recorder();
    const u32 dwHandle = pRec != nullptr && pRec->Reset() ? PageLogin(pRec) : 0;
    if (dwHandle == 0) {
        state.SkipWithError("no session at the demo recorder");
        return;
    }
    std::unique_ptr<TNetChnRecList> pList(new TNetChnRecList());
    std::vector<char> vText(PageAnswer().size() + 1);
    int nFailed = 0;
    benchvs::RunBeside(
        state, 1, "pages_per_s", bRapidxml ? "rapidxml" : "calloc2m", 1,
        [&] {
            // The return code is tested first, so a count of 150 left in the reused list by an
            // earlier call cannot hide a failure.
            nFailed += NET_GetRecTaskResult(dwHandle, 1, 1, 150, pList.get()) != NET_OK || pList->nRecNum != 150;
        },
        [&] {
            if (bRapidxml) {
                RapidxmlAlone(&vText);
            } else {
                ZeroedBlock();
            }
        });
    state.counters["failed"] = nFailed;
    NET_Logout(dwHandle);
    pRec->ClearLog();
}

void BM_PageCallBesideRapidxml(benchmark::State &state) { PageCallBeside(state, true); }
BENCHMARK(BM_PageCallBesideRapidxml)->UseManualTime();

void BM_PageCallBesideZeroedBlock(benchmark::State &state) { PageCallBeside(state, false); }
BENCHMARK(BM_PageCallBesideZeroedBlock)->UseManualTime();

// The page parser alone (list cleared, 150 items read) beside rapidxml on the same text.
void BM_PageParseBesideRapidxml(benchmark::State &state)
{
    const std::string &str = PageAnswer();
    std::vector<char> vOurs(str.size() + 1);
    std::vector<char> vRef(str.size() + 1);
    std::unique_ptr<TNetChnRecList> pList(new TNetChnRecList());
    int nFailed = 0;
    benchvs::RunBeside(
        state, static_cast<double>(str.size()), "MB_per_s", "rapidxml", 1e6,
        [&] {
            // Both sides copy the text before parsing, so the comparison carries the same extra
            // cost on each.
            memcpy(vOurs.data(), str.c_str(), str.size() + 1);
            nFailed += ParseXmlRecTaskPage(vOurs.data(), pList.get()) != 1 || pList->nRecNum != 150;
        },
        [&] { RapidxmlAlone(&vRef); });
    state.counters["failed"] = nFailed;
}
BENCHMARK(BM_PageParseBesideRapidxml)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
