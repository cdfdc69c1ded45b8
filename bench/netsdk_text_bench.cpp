// Character conversion throughput against glibc's iconv, and heap use while
// building a typical 4 KB request.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "core/text/charconv.h"
#include "core/xml/netsdkmsg.h"
#include "core/xml/xmlhelper.h"

namespace {
std::atomic<long> g_lNews{0};

// The document's pool asks for heap blocks through these once its 16 KB are used.
void *CountingAlloc(std::size_t n)
{
    g_lNews++;
    return malloc(n);
}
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
        std::mt19937 tRand(7);
        std::string str;
        while (str.size() < kTextSize - 2) {
            if (tRand() % 2 == 0) {
                str += "channel 12 ok ";
            } else {
                for (int i = 0; i < 6; i++) {
                    str += static_cast<char>(0xB0 + tRand() % 0x27);  // level-1 hanzi rows
                    str += static_cast<char>(0xA1 + tRand() % 0x5E);
                }
            }
        }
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
        u32 dwSize = static_cast<u32>(aw.size() * 2);
        CharConvConvertGbktoUnicode(strGbk.c_str(), aw.data(), &dwSize);
        std::string str(2 * strGbk.size(), '\0');
        CharConvConvertUnicodetoUtf8(aw.data(), dwSize, &str[0], static_cast<u32>(str.size()));
        str.resize(strlen(str.c_str()));
        return str;
    }();
    return s_str;
}

void BM_GbkToUtf8(benchmark::State &state)
{
    const std::string &strSrc = GbkText();
    std::vector<u16> aw(strSrc.size() + 1);
    std::vector<char> achOut(2 * strSrc.size());
    for (auto _ : state) {
        u32 dwSize = static_cast<u32>(aw.size() * 2);
        CharConvConvertGbktoUnicode(strSrc.c_str(), aw.data(), &dwSize);
        CharConvConvertUnicodetoUtf8(aw.data(), dwSize, achOut.data(), static_cast<u32>(achOut.size()));
        benchmark::DoNotOptimize(achOut.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * strSrc.size()));
}
BENCHMARK(BM_GbkToUtf8);

void BM_Utf8ToGbk(benchmark::State &state)
{
    const std::string &strSrc = Utf8Text();
    std::vector<u16> aw(strSrc.size() + 1);
    std::vector<char> achOut(strSrc.size() + 1);
    for (auto _ : state) {
        u32 dwSize = static_cast<u32>(aw.size() * 2);
        CharConvConvertUtf8toUnicode(strSrc.c_str(), aw.data(), &dwSize);
        CharConvConvertUnicodetoGbk(aw.data(), dwSize, achOut.data(), static_cast<u32>(achOut.size()));
        benchmark::DoNotOptimize(achOut.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * strSrc.size()));
}
BENCHMARK(BM_Utf8ToGbk);

void IconvRun(benchmark::State &state, const char *pszTo, const char *pszFrom, const std::string &strSrc)
{
    iconv_t cd = iconv_open(pszTo, pszFrom);
    std::vector<char> achOut(2 * strSrc.size());
    for (auto _ : state) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char *pIn = const_cast<char *>(strSrc.data());
        size_t nIn = strSrc.size();
        char *pOut = achOut.data();
        size_t nOut = achOut.size();
        iconv(cd, &pIn, &nIn, &pOut, &nOut);
        benchmark::DoNotOptimize(achOut.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * strSrc.size()));
}

void BM_IconvGbkToUtf8(benchmark::State &state)
{
    IconvRun(state, "UTF-8", "CP936", GbkText());
}
BENCHMARK(BM_IconvGbkToUtf8);

void BM_IconvUtf8ToGbk(benchmark::State &state)
{
    IconvRun(state, "CP936", "UTF-8", Utf8Text());
}
BENCHMARK(BM_IconvUtf8ToGbk);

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
        TXmlDoc tDoc;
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
