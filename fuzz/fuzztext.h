/* Helpers of the fuzz targets: inputs as the 0-terminated, writable texts the parsers take. */
#ifndef FUZZ_FUZZTEXT_H
#define FUZZ_FUZZTEXT_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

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

#endif
