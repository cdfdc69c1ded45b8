// The debug console's input: bytes from a telnet client through the
// negotiation filter, cut into lines at carriage returns (at most the
// console's line length), each line through the command-line parser.
#include "fuzztext.h"
#include "telnet/ulxtelpriv.h"

namespace {

const size_t kLineMax = ULX_TEL_LINE_LEN;

void CheckParsed(const char *pszLine, size_t nLen, const TUlxTelCmdLine &t)
{
    const char *pszEnd = pszLine + nLen + 1;
    if (t.dwArgNum > ULX_TEL_MAX_ARGS || (t.szCmd == nullptr && t.dwArgNum != 0)) {
        abort();
    }
    // The command is a word of the line ("" when the line starts with a character literal).
    if (t.szCmd != nullptr && (t.szCmd < pszLine || t.szCmd >= pszEnd) && t.szCmd[0] != '\0') {
        abort();
    }
    for (u32 i = 0; i < t.dwArgNum; ++i) {
        if (t.aeKind[i] == ULX_TEL_ARG_TEXT) {
            const char *psz = reinterpret_cast<const char *>(t.anArg[i]);
            // Text arguments lie in the line, terminated within it.
            if (psz < pszLine || psz >= pszEnd) {
                abort();
            }
            FuzzCheckTerminated(psz, static_cast<size_t>(pszEnd - psz));
        } else if (t.aeKind[i] != ULX_TEL_ARG_NUMBER && t.aeKind[i] != ULX_TEL_ARG_CHAR) {
            abort();
        }
    }
}

void ParseOne(const std::vector<char> &vLine)
{
    std::vector<char> v(vLine);
    v.push_back('\0');
    TUlxTelCmdLine t;
    if (UlxTelParseLine(v.data(), &t)) {
        CheckParsed(v.data(), vLine.size(), t);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    TUlxTelFilter tFilter;
    UlxTelFilterReset(&tFilter);
    std::vector<char> vLine;
    for (size_t i = 0; i < n; ++i) {
        if (!UlxTelFilterByte(&tFilter, pby[i])) {
            continue;
        }
        if (pby[i] == 13 || vLine.size() >= kLineMax) {
            ParseOne(vLine);
            vLine.clear();
            continue;
        }
        if (pby[i] != 0) {
            vLine.push_back(static_cast<char>(pby[i]));
        }
    }
    ParseOne(vLine);
    return 0;
}
