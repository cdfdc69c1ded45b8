// The recorder's answers of the playback tasks: the channel ports of a create
// or add answer, the progress answer with its time text, the playback
// address, the record file information and the monitor-output task's create
// answer. Each record sits alone on the heap; counts must stay within the
// record's arrays and texts within their stored length.
#include <stdlib.h>

#include <memory>

#include "api/playback/pbaddrxml.h"
#include "api/playback/pbxml.h"
#include "api/playback/replayxml.h"
#include "fuzztext.h"

namespace {

int ParseAdd(char *pszAnswer, TNetPlaybackTaskInfo *ptInfo) { return ParseXmlPbChnInfo(pszAnswer, nullptr, ptInfo); }

void CheckInfo(const TNetPlaybackTaskInfo &t)
{
    if (t.nChnNum > NET_MAX_PLAYBACK_CHN_NUM) {
        abort();
    }
    for (const TNetPlaybackChnInfo &c : t.atChn) {
        if (c.nVideoNum > NET_MAX_PLAYBACK_STREAM_NUM || c.nAudioNum > NET_MAX_PLAYBACK_STREAM_NUM) {
            abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    {
        std::vector<char> vText = FuzzText(pby, n);
        std::unique_ptr<TNetPlaybackTaskInfo> pInfo(new TNetPlaybackTaskInfo());
        std::unique_ptr<s32> pTask(new s32(0));
        ParseXmlPbChnInfo(vText.data(), pTask.get(), pInfo.get());
        CheckInfo(*pInfo);
    }
    std::unique_ptr<TNetPlaybackTaskInfo> pAdd;
    CheckInfo(*FuzzParseKept(pby, n, ParseAdd, &pAdd, false));
    std::unique_ptr<TNetPlaybackState> pState;
    const TNetPlaybackState *ptState = FuzzParseKept(pby, n, ParseXmlPbProgress, &pState, false);
    FuzzCheckTerminated(ptState->szSysTime, sizeof(ptState->szSysTime));
    std::unique_ptr<TNetRtspPlaybackUrl> pUrl;
    const TNetRtspPlaybackUrl *ptUrl = FuzzParseKept(pby, n, ParseXmlPbRtspUrl, &pUrl, false);
    FuzzCheckTerminated(ptUrl->szRtspUrl, 256);
    std::unique_ptr<TNetRecFileInfo> pFile;
    const TNetRecFileInfo *ptFile = FuzzParseKept(pby, n, ParseXmlPbRecFileInfo, &pFile, false);
    FuzzCheckTerminated(ptFile->szRecFullName, 256);
    FuzzParseAlone(pby, n, ParseXmlReplayCreate);
    return 0;
}
