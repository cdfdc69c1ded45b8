// What every test of the runtime stand-in needs of its process: the
// stand-ins on the search path beside the engine, the encoders' statistics
// kept quiet and libx265's own leftovers left out of the leak report.
#include "testpaths.h"

extern "C" {
#include <libavutil/log.h>
}

// Debian's libx265 keeps blocks of its own past its encoder's close; those
// leaks are the library's, not this one's.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libx265.so\n";
}

namespace {
__attribute__((constructor)) void StandinsOnSearchPath()
{
    RestartWithLibraryDir(BinaryPath("player"));
    av_log_set_level(AV_LOG_ERROR); // the statistics would bury the results
}
}  // namespace
