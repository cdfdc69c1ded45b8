// ALSA PCMs for tests without a sound card: each writes the file
// <folder>/<name>.out and reads <folder>/<name>.in, over ALSA's null device
// (defined inline, since a test configuration replaces alsa-lib's own).
#ifndef SCENARA_PORT_TESTS_ALSATESTCONF_H
#define SCENARA_PORT_TESTS_ALSATESTCONF_H

#include <string>

inline std::string AlsaTestFilePcm(const std::string &strDir, const std::string &strName, const char *szDescription)
{
    return "pcm." + strName + " {\n  type file\n  slave.pcm { type null }\n  file \"" + strDir + "/" + strName +
           ".out\"\n  format \"raw\"\n  infile \"" + strDir + "/" + strName + ".in\"\n  hint { show on description \"" +
           szDescription + "\" }\n}\n";
}

#endif
