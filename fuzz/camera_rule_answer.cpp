// A camera's answers to the smart-rule, guard-time and settings reads: warning
// line, area and object rules, face, plate, person, focus, sight-change and
// audio rules, the audio meter, the guard time, system time and TCP/IP. Each
// record sits alone on the heap, so the address checker sees a parser that
// writes past it.
#include <memory>

#include "camera/ipcarea.h"
#include "camera/ipcguard.h"
#include "camera/ipcplate.h"
#include "camera/ipcsmart.h"
#include "camera/ipcsyscfg.h"
#include "fuzztext.h"

namespace {

template <class TRecord>
void RunRule(const uint8_t *pby, size_t n, BOOL (*pfParse)(const char *, TRecord *))
{
    std::vector<char> vText = FuzzText(pby, n);
    std::unique_ptr<TRecord> pRecord(new TRecord());
    pfParse(vText.data(), pRecord.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    RunRule(pby, n, Analvze_WarningLine);
    RunRule(pby, n, Analvze_AreaDetect);
    RunRule(pby, n, Analvze_ObjectDetect);
    RunRule(pby, n, Analvze_EventTime);
    RunRule(pby, n, Analvze_FaceDetect);
    RunRule(pby, n, Analvze_PlatePic);
    RunRule(pby, n, Analvze_PersonDetect);
    RunRule(pby, n, Analvze_VirtualFocus);
    RunRule(pby, n, Analvze_SightChange);
    RunRule(pby, n, Analvze_AudioExcept);
    RunRule(pby, n, Analvze_AudioMeter);
    RunRule(pby, n, Analvze_SystemTime);
    RunRule(pby, n, Analvze_TcpIp);
    return 0;
}
