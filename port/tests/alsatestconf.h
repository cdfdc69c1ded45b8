// ALSA PCMs for tests without a sound card: each writes the file
// <folder>/<name>.out and reads <folder>/<name>.in, over ALSA's null device
// (defined inline, since a test configuration replaces alsa-lib's own).
#ifndef SCENARA_PORT_TESTS_ALSATESTCONF_H
#define SCENARA_PORT_TESTS_ALSATESTCONF_H

#include <stdlib.h>

#include <string>

inline std::string AlsaTestFilePcm(const std::string &strDir, const std::string &strName, const char *szDescription)
{
    return "pcm." + strName + " {\n  type file\n  slave.pcm { type null }\n  file \"" + strDir + "/" + strName +
           ".out\"\n  format \"raw\"\n  infile \"" + strDir + "/" + strName + ".in\"\n  hint { show on description \"" +
           szDescription + "\" }\n}\n";
}

/* The layer on ALSA with the configuration <folder>/asound.conf, at its own
 * mix rate, reading no loopback device. */
inline void AlsaTestSelect(const std::string &strDir)
{
    setenv("ALSA_CONFIG_PATH", (strDir + "/asound.conf").c_str(), 1);
    setenv("SCENARA_AUDIO", "alsa", 1);
    unsetenv("SCENARA_AUDIO_RATE");
    unsetenv("SCENARA_AUDIO_LOOPBACK");
}

#endif
