// Character conversion throughput beside glibc's iconv on the same text in
// the same run, and heap use while building a typical 4 KB request.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "benchvs.h"
#include "core/text/charconv.h"
#include "core/xml/netsdkmsg.h"
#include "core/xml/xmlhelper.h"

namespace {
// Measures conversion between GBK and UTF-8, directly and by way of 16-bit units, and the building
// of an XML request. The conversion benchmarks share two texts built on first use, the UTF-8 one
// derived from the GBK one, and each runs its converter beside a CIconv set up for the same
// direction. The request benchmark works differently: it has no reference, and routes the document
// pool's heap requests through a shared counter, which it reads before and after each request.
std::atomic<long> g_lNews{0};

// The document's pool asks for heap blocks through these once its 16 KB are used.
void *CountingAlloc(std::size_t n)
{
    g_lNews++;
    return malloc(n);
}
// Frees are not subtracted: the counter tells how many blocks were asked for, not how many are
// held.
void CountingFree(void *p)
{
    free(p);
}
}  // namespace

namespace {

const size_t kTextSize = 1 << 20;

// 1 MB of GBK: runs of ASCII words mixed with runs of common two-byte characters.
const std::string &GbkText()
{
    static const std::string s_str = [] {
        // The fixed seed yields the same sequence in every run, so figures from different runs
        // refer to the same text.
        std::mt19937 tRand(7);
        std::string str;
        while (str.size() < kTextSize - 2) {
            if (tRand() % 2 == 0) {
                str += "channel 12 ok ";
            } else {
                for (int i = 0; i < 6; i++) {
                    // The lead byte runs from 0xB0 to 0xD6 and the second from 0xA1 to 0xFE.
                    // Stopping before 0xD7 leaves out the last level-1 row, whose final cells are
                    // unassigned in GB2312.
                    str += static_cast<char>(0xB0 + tRand() % 0x27);  // level-1 hanzi rows
                    str += static_cast<char>(0xA1 + tRand() % 0x5E);
                }
            }
        }
        // Both kinds of run have an even length, 14 bytes of ASCII or 12 bytes of hanzi, so
        // two-byte characters start at even offsets. Cutting at 1048576, also even, therefore
        // cannot split one.
        str.resize(kTextSize - (kTextSize % 2));
        return str;
    }();
    return s_str;
}

const std::string &Utf8Text()
{
    static const std::string s_str = [] {
        const std::string &strGbk = GbkText();
        std::vector<u16> aw(strGbk.size() + 1);
        // The size is in bytes, not units, hence the factor 2; the same variable then tells the
        // second conversion how much to read.
        u32 dwSize = static_cast<u32>(aw.size() * 2);
        CharConvConvertGbktoUnicode(strGbk.c_str(), aw.data(), &dwSize);
        // Twice the GBK length is ample: ASCII stays at one byte and a two-byte hanzi becomes
        // three, so the text grows by at most half.
        std::string str(2 * strGbk.size(), '\0');
        CharConvConvertUnicodetoUtf8(aw.data(), dwSize, &str[0], static_cast<u32>(str.size()));
        // The string was created full of nulls, so the first null marks the end of the converted
        // text and the unused rest is cut off.
        str.resize(strlen(str.c_str()));
        return str;
    }();
    return s_str;
}

// iconv the way a caller would use it: one descriptor, reset before each text.
class CIconv {
public:
    CIconv(const char *pszTo, const char *pszFrom) : m_cd(iconv_open(pszTo, pszFrom)) {}
    ~CIconv() { iconv_close(m_cd); }
    // iconv advances the pointers and lowers the counts it is given, so they are set up anew for
    // each pass and the whole text is converted again. The call with null arguments first returns
    // the descriptor to its initial state. The cast is needed because iconv's signature takes a
    // non-const input pointer.
    void Run(const std::string &strSrc, std::vector<char> *pvOut)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char *pIn = const_cast<char *>(strSrc.data());
        size_t nIn = strSrc.size();
        char *pOut = pvOut->data();
        size_t nOut = pvOut->size();
        iconv(m_cd, &pIn, &nIn, &pOut, &nOut);
        benchmark::DoNotOptimize(pvOut->data());
    }

private:
    iconv_t m_cd;
};

// One pass over the direct tables, as the string helpers convert.
void BM_GbkToUtf8(benchmark::State &state)
{
    const std::string &strSrc = GbkText();
    std::vector<char> achOut(2 * strSrc.size());
    std::vector<char> achRef(2 * strSrc.size());
    CIconv tIconv("UTF-8", "CP936");
    benchvs::RunBeside(
        state, static_cast<double>(strSrc.size()), "MB/s", "iconv", 1e6,
        [&] {
            CharconvUtilsGbkToUtf8(strSrc.c_str(), static_cast<u32>(strSrc.size()), achOut.data(),
                                   static_cast<u32>(achOut.size()));
            benchmark::DoNotOptimize(achOut.data());
        },
        [&] { tIconv.Run(strSrc, &achRef); });
}
BENCHMARK(BM_GbkToUtf8)->UseManualTime();

void BM_Utf8ToGbk(benchmark::State &state)
{
    const std::string &strSrc = Utf8Text();
    // No doubling is needed in this direction: a three-byte hanzi shrinks to two bytes and ASCII
    // keeps its length.
    std::vector<char> achOut(strSrc.size() + 1);
    std::vector<char> achRef(strSrc.size() + 1);
    CIconv tIconv("CP936", "UTF-8");
    benchvs::RunBeside(
        state, static_cast<double>(strSrc.size()), "MB/s", "iconv", 1e6,
        [&] {
            CharconvUtilsUtf8ToGbk(strSrc.c_str(), static_cast<u32>(strSrc.size()), achOut.data(),
                                   static_cast<u32>(achOut.size()), nullptr);
            benchmark::DoNotOptimize(achOut.data());
        },
        [&] { tIconv.Run(strSrc, &achRef); });
}
BENCHMARK(BM_Utf8ToGbk)->UseManualTime();

// The two steps through 16-bit units (the string operations on the general
// converters), for comparison.
void BM_TwoStepGbkToUtf8(benchmark::State &state)
{
    const std::string &strSrc = GbkText();
    std::vector<u16> aw(strSrc.size() + 1);
    std::vector<char> achOut(2 * strSrc.size());
    std::vector<char> achRef(2 * strSrc.size());
    CIconv tIconv("UTF-8", "CP936");
    benchvs::RunBeside(
        state, static_cast<double>(strSrc.size()), "MB/s", "iconv", 1e6,
        [&] {
            // Set again on each pass because the converter receives it by pointer; a value left
            // from the pass before must not serve as the buffer's capacity.
            u32 dwSize = static_cast<u32>(aw.size() * 2);
            CharConvConvertGbktoUnicode(strSrc.c_str(), aw.data(), &dwSize);
            CharConvConvertUnicodetoUtf8(aw.data(), dwSize, achOut.data(), static_cast<u32>(achOut.size()));
            benchmark::DoNotOptimize(achOut.data());
        },
        [&] { tIconv.Run(strSrc, &achRef); });
}
BENCHMARK(BM_TwoStepGbkToUtf8)->UseManualTime();

void BM_TwoStepUtf8ToGbk(benchmark::State &state)
{
    const std::string &strSrc = Utf8Text();
    // One unit per input byte is more than enough, since a hanzi takes three bytes of UTF-8 but a
    // single unit; the extra one leaves room for a terminator.
    std::vector<u16> aw(strSrc.size() + 1);
    std::vector<char> achOut(strSrc.size() + 1);
    std::vector<char> achRef(strSrc.size() + 1);
    CIconv tIconv("CP936", "UTF-8");
    benchvs::RunBeside(
        state, static_cast<double>(strSrc.size()), "MB/s", "iconv", 1e6,
        [&] {
            u32 dwSize = static_cast<u32>(aw.size() * 2);
            CharConvConvertUtf8toUnicode(strSrc.c_str(), aw.data(), &dwSize);
            CharConvConvertUnicodetoGbk(aw.data(), dwSize, achOut.data(), static_cast<u32>(achOut.size()));
            benchmark::DoNotOptimize(achOut.data());
        },
        [&] { tIconv.Run(strSrc, &achRef); });
}
BENCHMARK(BM_TwoStepUtf8ToGbk)->UseManualTime();

// A request of about 4 KB: 30 items of four fields each, printed into its envelope.
void BM_Build4kRequest(benchmark::State &state)
{
    static char s_achBuf[8192];
    const char *pszAuth =
        "<authenticationinfo type=\"7.0\">\n\t<username>admin</username>\n\t<password>"
        "MTIzNDU2Nzg5MDEyMzQ1Njc4OTAxMjM0NTY3ODkwMTI=</password>\n\t<authenticationid>"
        "0123456789abcdef</authenticationid>\n</authenticationinfo>\n";
    long lNews = 0;
    int nLen = 0;
    for (auto _ : state) {
        const long lBefore = g_lNews.load();
        // A new document for each request starts with an empty pool, so blocks obtained for one
        // request cannot lower the count of the next.
        TXmlDoc tDoc;
        // Must come before the first node is added: rapidxml allows its allocator to be changed
        // only while the pool has handed out nothing.
        tDoc.set_allocator(CountingAlloc, CountingFree);
        TXmlNode *ptRoot = XmlAddRootNode(&tDoc, "SetChnAliasReq");
        for (u32 i = 0; i < 30; i++) {
            TXmlNode *ptItem = XmlAddNode(&tDoc, ptRoot, "ChnItem");
            XmlAddNodeU32(&tDoc, ptItem, "ChnId", i + 1);
            XmlAddNodeStr(&tDoc, ptItem, "ChnAlias", "Front gate camera");
            XmlAddNodeInt(&tDoc, ptItem, "Enable", 1);
            XmlAddNodeStr(&tDoc, ptItem, "Remark", "checked");
        }
        BuildMsgXml(s_achBuf, sizeof(s_achBuf), "/nvrcgi/chnmgr/SetChnAlias", "POST", pszAuth, ptRoot);
        // Only the difference is added, so the sum over all iterations divided by their number
        // gives the average per request; 0 means the pool's built-in memory sufficed.
        lNews += g_lNews.load() - lBefore;
        nLen = static_cast<int>(strlen(s_achBuf));
    }
    state.counters["doc_heap_blocks_per_request"] =
        benchmark::Counter(static_cast<double>(lNews) / static_cast<double>(state.iterations()));
    state.counters["request_bytes"] = nLen;
}
BENCHMARK(BM_Build4kRequest);

}  // namespace

BENCHMARK_MAIN();
