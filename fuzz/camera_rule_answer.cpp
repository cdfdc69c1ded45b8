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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    FuzzParseAlone(pby, n, Analvze_WarningLine);
    FuzzParseAlone(pby, n, Analvze_AreaDetect);
    FuzzParseAlone(pby, n, Analvze_ObjectDetect);
    FuzzParseAlone(pby, n, Analvze_EventTime);
    FuzzParseAlone(pby, n, Analvze_FaceDetect);
    FuzzParseAlone(pby, n, Analvze_PlatePic);
    FuzzParseAlone(pby, n, Analvze_PersonDetect);
    FuzzParseAlone(pby, n, Analvze_VirtualFocus);
    FuzzParseAlone(pby, n, Analvze_SightChange);
    FuzzParseAlone(pby, n, Analvze_AudioExcept);
    FuzzParseAlone(pby, n, Analvze_AudioMeter);
    FuzzParseAlone(pby, n, Analvze_SystemTime);
    FuzzParseAlone(pby, n, Analvze_TcpIp);
    return 0;
}
