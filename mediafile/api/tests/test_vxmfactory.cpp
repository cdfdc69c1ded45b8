// The factories: the implementation by the path's extension or by type.
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

#include "asf/asffilereader.h"
#include "asf/asffilewriter.h"
#include "asf_fixture.h"
#include "mp4/vxmmp4reader.h"
#include "mp4/vxmmp4writer.h"

namespace {

// Asks the reader and writer factories for an object, by path or by type number, and finds out
// with dynamic_cast which class came back. Kind turns the return code and the pointer into one
// EMade value, so the tables can state a single expectation for readers and writers alike.
enum EMade { REFUSED, ASF, MP4 };

// Takes ownership of p, so the object is gone on return. A refusal must come with code 65535 and a
// null pointer.
template <class I, class TAsf, class TMp4> EMade Kind(u16 wRet, I *p)
{
    std::unique_ptr<I> tOwn(p);
    if (wRet != 0) {
        EXPECT_EQ(nullptr, p);
        EXPECT_EQ(65535, wRet);
        return REFUSED;
    }
    if (dynamic_cast<TAsf *>(p)) {
        return ASF;
    }
    return dynamic_cast<TMp4 *>(p) ? MP4 : REFUSED;
}

EMade WriterFor(const char *szPath)
{
    // Starts non-null so that a refusing factory has to clear the pointer itself.
    IVxmFileWriter *p = reinterpret_cast<IVxmFileWriter *>(1);
    u16 w = IVxmFileWriter::CreateNew(szPath, &p);
    return Kind<IVxmFileWriter, CVxvASFFileWriter, CVxmMp4FileWriter>(w, p);
}

EMade ReaderFor(const char *szPath)
{
    IVxmFileReader *p = reinterpret_cast<IVxmFileReader *>(1);
    u16 w = IVxmFileReader::CreateNew(szPath, &p);
    return Kind<IVxmFileReader, CVxvASFFileReader, CVxmMp4FileReader>(w, p);
}

TEST(VxmFactoryTest, ByExtension)
{
    AsfTestPlatform();
    const struct {
        const char *szPath;
        EMade eMade;
    } at[] = {
        {nullptr, REFUSED},          {"a.b", REFUSED},           {"a.mp4", MP4},  {".mp4", REFUSED},
        {"/rec/cam1", REFUSED},      {"/rec/x.asf", ASF},        {"/rec/X.ASF", ASF},
        {"/rec/x.asfx", ASF},        {"/rec/x.MP4", MP4},        {"/rec/x.m4a", MP4},
        {"/rec/x.Aac", MP4},         {"/rec/x.mp", REFUSED},     {"/rec/x.avi", REFUSED},
        {"/rec.d/x", REFUSED},       {"/rec.asf/x.avi", REFUSED}, {"/rec/x.avi.mp4", MP4},
    };
    // The last extension decides, in any case: /rec.asf/x.avi is refused and /rec/x.avi.mp4 is
    // MP4. Longer endings such as .asfx still count as ASF.
    for (const auto &t : at) {
        SCOPED_TRACE(t.szPath ? t.szPath : "(null)");
        EXPECT_EQ(t.eMade, WriterFor(t.szPath));
        EXPECT_EQ(t.eMade, ReaderFor(t.szPath));
    }
}

TEST(VxmFactoryTest, ByType)
{
    AsfTestPlatform();
    const struct {
        u32 dwType;
        EMade eMade;
    } at[] = {{0, ASF}, {1, MP4}, {2, REFUSED}, {0xFFFFFFFFu, REFUSED}};
    for (const auto &t : at) {
        IVxmFileWriter *pw = reinterpret_cast<IVxmFileWriter *>(1);
        u16 w = IVxmFileWriter::CreateNewByType(t.dwType, &pw);
        // The extra parentheses keep the macro from splitting its arguments at the template's
        // commas.
        EXPECT_EQ(t.eMade, (Kind<IVxmFileWriter, CVxvASFFileWriter, CVxmMp4FileWriter>(w, pw))) << t.dwType;
        IVxmFileReader *pr = reinterpret_cast<IVxmFileReader *>(1);
        w = IVxmFileReader::CreateNewByType(t.dwType, &pr);
        EXPECT_EQ(t.eMade, (Kind<IVxmFileReader, CVxvASFFileReader, CVxmMp4FileReader>(w, pr))) << t.dwType;
    }
}

}  // namespace
