// The encoder factory and its adapter check over a stand-in list of display
// adapters.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "video/encode/vxsoftenc.h"
#include "video/encode/vxx86enc.h"

namespace {
// The fixture gives the adapter check a scratch file to read instead of real hardware, by naming
// it in RDX_DISPLAY_DEVICES_FILE. The test rewrites that file for each case, takes the verdict of
// VxEncIntelCheck, then asks the factory for a hardware encoder and after it a software one with
// the same owner. The variable is process-wide, so TearDown clears it along with the file.
class VencFactory : public testing::Test {
protected:
    void SetUp() override
    {
        char ach[] = "/tmp/rdxvedev.XXXXXX";
        const int fd = mkstemp(ach);
        ASSERT_GE(fd, 0);
        close(fd);
        m_sFile = ach;
        setenv("RDX_DISPLAY_DEVICES_FILE", m_sFile.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("RDX_DISPLAY_DEVICES_FILE");
        unlink(m_sFile.c_str());
    }
    std::string m_sFile;
};

TEST_F(VencFactory, HardwareNeedsAnIntelPrimaryAdapter)
{
    struct TCase {
        const char *szWhat;
        // One adapter per line, fields split by a bar. In these cases a last field of 4 or 5 marks
        // the primary adapter and 1 does not.
        std::vector<const char *> vAdapters;
        int nCheck, bIntel;
    };
    const TCase at[] = {
        {"intel primary", {"PCI\\VEN_8086&DEV_3E92|\\\\.\\DISPLAY1|Intel(R) UHD Graphics 630|5"}, 0, 1},
        {"other primary, intel second",
         {"PCI\\VEN_10DE&DEV_1C82|\\\\.\\DISPLAY1|NVIDIA GeForce|5", "PCI\\VEN_8086&DEV_3E92|\\\\.\\DISPLAY2|Intel|1"},
         0, 0},
        {"8086 after VEN_ anywhere", {"PCI\\VEN_10DE&DEV_8086|\\\\.\\DISPLAY1|Other|4"}, 0, 1},
        {"8086 before VEN_ only", {"PCI\\8086\\VEN_10DE|\\\\.\\DISPLAY1|Other|4"}, 0, 0},
        {"no primary", {"PCI\\VEN_8086&DEV_3E92|\\\\.\\DISPLAY1|Intel|1"}, -1, 0},
        {"no adapters", {}, -1, 0},
    };
    for (const TCase &c : at) {
        SCOPED_TRACE(c.szWhat);
        {
            // The inner scope closes the stream, so the lines are on disk before the check opens
            // the file.
            std::ofstream f(m_sFile, std::ios::trunc);
            for (const char *sz : c.vAdapters) {
                f << sz << "\n";
            }
        }
        // A value that is no valid answer, so the check must store 0 even when it returns -1.
        int bIntel = -5;
        EXPECT_EQ(c.nCheck, VxEncIntelCheck(&bIntel));
        EXPECT_EQ(c.bIntel, bIntel);
        // Hardware needs an Intel primary adapter; the encoder is then the Media SDK's.
        TVEncOwner tOwner = {};
        // A non-null pointer that is not an encoder: a refused creation has to overwrite it with
        // null, which a null start could not show. It is not dereferenced before a creation has
        // succeeded.
        CVxBaseEnc *p = reinterpret_cast<CVxBaseEnc *>(&tOwner);
        if (c.bIntel) {
            ASSERT_EQ(0, CreateVideoEncoder(&tOwner, 1, &p));
            ASSERT_NE(nullptr, dynamic_cast<CVxX86Enc *>(p));
            EXPECT_EQ(VX_ENC_HW, p->m_nEncKind);
            EXPECT_EQ(&tOwner, p->m_ptOwner);
            delete p;
        } else {
            EXPECT_EQ(VX_ENC_NO_HW, CreateVideoEncoder(&tOwner, 1, &p));
            EXPECT_EQ(nullptr, p);
        }
        // Software creation must succeed whatever the adapter list holds, even an empty one.
        ASSERT_EQ(0, CreateVideoEncoder(&tOwner, 0, &p));
        ASSERT_NE(nullptr, dynamic_cast<CVxSoftEnc *>(p));
        EXPECT_EQ(&tOwner, p->m_ptOwner);
        EXPECT_EQ(VX_ENC_SOFT, p->m_nEncKind);
        delete p;
    }
}
}  // namespace
