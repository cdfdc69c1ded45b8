// "codec,width,height" of a picture file as ffprobe reads it; empty when it reads none.
#ifndef RENDIX_CORE_DEBUG_TESTS_PROBE_H
#define RENDIX_CORE_DEBUG_TESTS_PROBE_H

#include <stdio.h>

#include <string>

inline std::string ProbePicture(const std::string &sFile)
{
    std::string s;
    FILE *p = popen(("ffprobe -v quiet -show_entries stream=codec_name,width,height -of csv=p=0 '" + sFile + "'").c_str(),
                    "r");
    if (p == nullptr) {
        return s;
    }
    char ach[256];
    while (fgets(ach, sizeof(ach), p) != nullptr) {
        s += ach;
    }
    pclose(p);
    return s;
}

#endif
