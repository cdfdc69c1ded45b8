// The OSD configuration record's layout and the region's copy rule.
#include "video/osd/vpregion.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

// The text takes 128 bytes from 28, so the path pointer starts at 156 with no padding, although
// 156 is not a multiple of 8. The record must stay packed for these offsets to hold.
TEST(OsdModeConfig, PackedLayoutWithTheEightBytePath) {
    EXPECT_EQ(sizeof(VX_OSD_MODECONFIG), 176u);
    EXPECT_EQ(VX_OSD_MODECONFIG_SIZE, 176u);
    EXPECT_EQ(offsetof(VX_OSD_MODECONFIG, szText), 28u);
    EXPECT_EQ(offsetof(VX_OSD_MODECONFIG, szFontPath), 156u);
    EXPECT_EQ(offsetof(VX_OSD_MODECONFIG, nAutoSize), 172u);
}

namespace {

// Zeroing first gives szText its terminator, since strncpy stops one byte short of the end. The
// path is stored as a pointer, so the caller's string must outlive the record.
VX_OSD_MODECONFIG MakeConfig(const char *text, char *fontPath) {
    VX_OSD_MODECONFIG c;
    memset(&c, 0, sizeof c);
    c.dwSize = VX_OSD_MODECONFIG_SIZE;
    c.dwMode = VX_OSD_MODE_SCREEN;
    c.nEnable = 1;
    c.dwColor = 0xFF00FF00;
    c.nFontSize = 24;
    c.nLayer = 1;
    strncpy(c.szText, text, sizeof c.szText - 1);
    c.szFontPath = fontPath;
    return c;
}

} // namespace

// 512 characters is the longest path taken and 513 answers 11. A dwSize other than the full 176
// answers 54, even 172, which is what a four-byte pointer would give.
TEST(OsdRegionCopy, SizeAndPathRules) {
    std::string ok512(512, 'p'), long513(513, 'p');
    struct {
        const char *name;
        uint32_t size;
        std::string *path;
        int rc;
    } cases[] = {
        {"own size, no path", 176, nullptr, 0},
        {"own size, 512-character path", 176, &ok512, 0},
        {"32-bit size", 172, nullptr, 54},
        {"short record", 168, nullptr, 54},
        {"513-character path", 176, &long513, 11},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto region = std::make_unique<TVPRegionParam>();
        memset(region.get(), 0, sizeof *region);
        // The 7 is a marker: a refused copy must leave it, while an accepted one replaces it with
        // the 24 from MakeConfig.
        region->stOsdConfig.nFontSize = 7; // an earlier configuration
        VX_OSD_MODECONFIG cfg = MakeConfig("Gate 1", c.path ? &(*c.path)[0] : nullptr);
        cfg.dwSize = c.size;
        EXPECT_EQ(VPRegionCopyOsdConfig(region.get(), &cfg), c.rc);
        if (c.rc) {
            EXPECT_EQ(region->stOsdConfig.nFontSize, 7);
            continue;
        }
        EXPECT_EQ(region->stOsdConfig.nFontSize, 24);
        EXPECT_STREQ(region->stOsdConfig.szText, "Gate 1");
        if (!c.path) {
            EXPECT_EQ(region->stOsdConfig.szFontPath, nullptr);
            continue;
        }
        // The copy points at the region's own field, not the caller's string.
        EXPECT_EQ(region->stOsdConfig.szFontPath, region->szOsdFontPath);
        // Overwrites the caller's characters in place at the same length; the region must still
        // hold its 512 original ones.
        c.path->assign(c.path->size(), 'x');
        EXPECT_EQ(std::string(region->szOsdFontPath), std::string(512, 'p'));
    }
}

TEST(OsdRegionCopy, TextKeepsAtMost127Characters) {
    auto region = std::make_unique<TVPRegionParam>();
    memset(region.get(), 0, sizeof *region);
    std::string t127(127, 'a');
    VX_OSD_MODECONFIG cfg = MakeConfig(t127.c_str(), nullptr);
    ASSERT_EQ(VPRegionCopyOsdConfig(region.get(), &cfg), 0);
    EXPECT_EQ(std::string(region->stOsdConfig.szText), t127);
    // A caller's text without its terminator is cut, not read past.
    memset(cfg.szText, 'b', sizeof cfg.szText);
    // All 128 bytes are now 'b', so the copy has to drop the last one to make room for its own
    // terminator.
    ASSERT_EQ(VPRegionCopyOsdConfig(region.get(), &cfg), 0);
    EXPECT_EQ(std::string(region->stOsdConfig.szText), std::string(127, 'b'));
}
