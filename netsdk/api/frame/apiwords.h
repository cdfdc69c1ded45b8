/*
 * Keyword tables: the wire word of each code of an enumeration, read both
 * ways. A table is data (an array of pairs); codes and words are unique in it.
 */
#ifndef NETSDK_API_FRAME_APIWORDS_H
#define NETSDK_API_FRAME_APIWORDS_H

#include <stddef.h>

#include "ulx/ulxtypes.h"

struct TApiWord {
    u32 dwCode;
    const char *pszWord;
};

class CApiWords {
public:
    template <size_t N>
    constexpr CApiWords(const TApiWord (&atWords)[N]) : m_ptWords(atWords), m_nNum(N)  // NOLINT: tables convert
    {
    }

    /* The word of a code, or null when the table has none (a request then leaves the element out). */
    const char *Word(u32 dwCode) const;
    /* The code of a word (exact, case-sensitive); false, *pdwCode unchanged, for a word outside the table. */
    bool Code(const char *pszWord, u32 *pdwCode) const;
    /* An offer ("opt" text, words separated by ","): the OR of the codes whose word occurs in it. */
    u32 OfferMask(const char *pszOpt) const;
    /* The code of the first word, in table order, that occurs in the text; 0 when none does. */
    u32 FirstIn(const char *pszText) const;
    /* The words of the codes set in dwMask, in table order, each followed by "," but the last ("" for none):
     * into pszOut (nOutSize bytes, terminated) when it fits; the length of the whole text in any case. */
    size_t JoinMask(u32 dwMask, char *pszOut, size_t nOutSize) const;

private:
    const TApiWord *m_ptWords;
    size_t m_nNum;
};

#endif
