/*
 * Builds a list of display adapters and hands out one entry by index. The list comes from a text
 * file when the environment variable names one, otherwise from sysfs, where each card's vendor,
 * device and connector files are read. Nothing is kept between calls.
 */
#include "video/port/displaydev.h"

#include <glob.h>
#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {
std::string ReadLine(const std::string &sPath)
{
    // A file that cannot be opened gives an empty string, which the callers see as id 0 or as not
    // connected.
    std::ifstream t(sPath);
    std::string s;
    std::getline(t, s);
    return s;
}

std::vector<std::string> Glob(const std::string &sPattern)
{
    std::vector<std::string> t;
    glob_t g{};
    if (glob(sPattern.c_str(), 0, nullptr, &g) == 0) {
        for (size_t i = 0; i < g.gl_pathc; ++i) {
            t.push_back(g.gl_pathv[i]);
        }
    }
    globfree(&g);
    return t;
}

std::string VendorString(unsigned dwVendor)
{
    switch (dwVendor) {
    case 0x8086:
        return "Intel Graphics Adapter";
    case 0x10de:
        return "NVIDIA Graphics Adapter";
    case 0x1002:
        return "AMD Radeon Graphics Adapter";
    default:
        return "Graphics Adapter";
    }
}

std::vector<TRdxDisplayDevice> FromFile(const char *szFile)
{
    std::vector<TRdxDisplayDevice> t;
    std::ifstream f(szFile);
    std::string sLine;
    while (std::getline(f, sLine)) {
        if (sLine.empty() || sLine[0] == '#') {
            continue;
        }
        std::vector<std::string> tPart;
        std::stringstream ss(sLine);
        std::string s;
        while (std::getline(ss, s, '|')) {
            tPart.push_back(s);
        }
        // An empty last field is not counted by getline, so "a|b|c|" has three parts and is
        // skipped.
        if (tPart.size() != 4) {
            continue;
        }
        t.push_back({tPart[0], tPart[1], tPart[2], static_cast<unsigned>(strtoul(tPart[3].c_str(), nullptr, 16))});
    }
    return t;
}

std::vector<TRdxDisplayDevice> FromSysfs()
{
    std::vector<TRdxDisplayDevice> t;
    for (const std::string &sCard : Glob("/sys/class/drm/card[0-9]*")) {
        const std::string sName = sCard.substr(sCard.rfind('/') + 1);
        if (sName.find('-') != std::string::npos) {
            continue;  // a connector, not a card
        }
        const unsigned dwVendor = static_cast<unsigned>(strtoul(ReadLine(sCard + "/device/vendor").c_str(), nullptr, 16));
        const unsigned dwDevice = static_cast<unsigned>(strtoul(ReadLine(sCard + "/device/device").c_str(), nullptr, 16));
        // An absent or unreadable vendor file parses as 0, and the card is left out.
        if (dwVendor == 0) {
            continue;
        }
        unsigned dwFlags = ReadLine(sCard + "/device/boot_vga") == "1" ? RDX_DISPLAY_PRIMARY : 0;
        // Connectors are siblings named after the card, such as card0-HDMI-A-1; one connected
        // output is enough to mark the card attached.
        for (const std::string &sConn : Glob(sCard + "-*/status")) {
            if (ReadLine(sConn) == "connected") {
                dwFlags |= RDX_DISPLAY_ATTACHED;
            }
        }
        char achID[64];
        snprintf(achID, sizeof(achID), "PCI\\VEN_%04X&DEV_%04X", dwVendor, dwDevice);
        t.push_back({achID, sName, VendorString(dwVendor), dwFlags});
    }
    return t;
}
}  // namespace

int RdxEnumDisplayDevices(unsigned nIndex, TRdxDisplayDevice *pt)
{
    const char *szFile = getenv("RDX_DISPLAY_DEVICES_FILE");
    // The list is read afresh for each index, so a change between two calls can shift the entries.
    // A named file that cannot be read gives an empty list, not the sysfs one.
    const std::vector<TRdxDisplayDevice> t = szFile != nullptr && *szFile != 0 ? FromFile(szFile) : FromSysfs();
    if (nIndex >= t.size() || pt == nullptr) {
        return 0;
    }
    *pt = t[nIndex];
    return 1;
}
