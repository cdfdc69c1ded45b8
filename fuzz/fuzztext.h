/* Helpers of the fuzz targets: inputs as the 0-terminated, writable texts the parsers take. */
#ifndef FUZZ_FUZZTEXT_H
#define FUZZ_FUZZTEXT_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <vector>

/* A writable, 0-terminated copy of the input (parsers work in place). */
inline std::vector<char> FuzzText(const uint8_t *pby, size_t n)
{
    std::vector<char> v(n + 1, '\0');
    if (n > 0) {
        memcpy(v.data(), pby, n);
    }
    return v;
}

/* A field filled by a parser must stay terminated within its size. */
inline void FuzzCheckTerminated(const char *psz, size_t nSize)
{
    if (memchr(psz, '\0', nSize) == nullptr) {
        abort();
    }
}

/*
 * Runs a parser over the input into a record that sits alone on the heap, so
 * the address checker sees a parser that writes past it.
 */
template <class TRecord, class TRet, class TText, class... TParm, class... TArg>
inline void FuzzParseAlone(const uint8_t *pby, size_t n, TRet (*pfParse)(TText *, TRecord *, TParm...), TArg... a)
{
    std::vector<char> vText = FuzzText(pby, n);
    std::unique_ptr<TRecord> pRecord(new TRecord());
    pfParse(vText.data(), pRecord.get(), a...);
}

/*
 * The same, keeping the record in *ppRecord for the target's own checks: the
 * record, or null when bOnlyParsed and the parser said no.
 */
template <class TRecord, class TRet, class TText>
inline TRecord *FuzzParseKept(const uint8_t *pby, size_t n, TRet (*pfParse)(TText *, TRecord *),
                              std::unique_ptr<TRecord> *ppRecord, bool bOnlyParsed)
{
    std::vector<char> vText = FuzzText(pby, n);
    ppRecord->reset(new TRecord());
    const bool bParsed = pfParse(vText.data(), ppRecord->get());
    return bParsed || !bOnlyParsed ? ppRecord->get() : nullptr;
}

#endif
