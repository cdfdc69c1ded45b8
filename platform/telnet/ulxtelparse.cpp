// What the console makes of the client's bytes: the telnet negotiation
// filter and the command-line parser. Both are pure, so tests drive them
// without a socket.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "telnet/ulxtelpriv.h"

namespace {
const u8 kIac = 255;
const u8 kSb = 250;
const u8 kSe = 240;
// A subnegotiation that never gets its end would swallow all later input, so the hundredth skipped
// byte puts the filter back in data mode.
const u32 kSubMax = 100;

void Warn(const char *szText)
{
    fputs(szText, stdout);
    fflush(stdout);
}

// Brackets and commas count as blanks, so "Cmd(1, 2)" splits into the same words as "Cmd 1 2".
bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '(' || c == ')' || c == ',';
}

struct TWord {
    const char *p;
    // For an unquoted word NUMBER is only provisional: the last loop of UlxTelParseLine turns it
    // into TEXT if it does not read as a number.
    u32 eKind;
    intptr_t nChar;
};
}  // namespace

void UlxTelFilterReset(TUlxTelFilter *ptFilter)
{
    memset(ptFilter, 0, sizeof(*ptFilter));
}

BOOL UlxTelFilterByte(TUlxTelFilter *pt, u8 by)
{
    // Tested before IAC, because an option byte may have any value. For 255, 253, 1 the first byte
    // sets bIac, the second sets mode 1, and the third is dropped here.
    if (pt->dwMode == 1) {  // the option byte of WILL, WONT, DO or DONT
        pt->dwMode = 0;
        return FALSE;
    }
    if (pt->bIac) {
        pt->bIac = FALSE;
        if (by >= 251 && by <= 254) {
            if (pt->dwMode != 0) {
                Warn(" illegal negotiation.\n");
            }
            pt->dwMode = 1;
        } else if (by == kSb) {
            if (pt->dwMode != 0) {
                Warn(" illegal sub negotiation.\n");
            }
            pt->dwMode = 2;
            pt->dwSubNum = 0;
        } else if (by == kSe) {
            if (pt->dwMode != 2) {
                Warn(" illegal sub end.\n");
            }
            pt->dwMode = 0;
        } else {
            // 241 to 249 are complete two-byte commands; anything else is not a command
            if (pt->dwMode != 0 || by < 241 || by > 249) {
                Warn("illegal command.\n");
            }
            pt->dwMode = 0;
        }
        return FALSE;
    }
    // Must come before the subnegotiation skip below, or the IAC SE that ends one would be skipped
    // as its content.
    if (by == kIac) {
        pt->bIac = TRUE;
        return FALSE;
    }
    if (pt->dwMode == 2) {
        if (++pt->dwSubNum >= kSubMax) {
            pt->dwMode = 0;
        }
        return FALSE;
    }
    return TRUE;
}

// Works in two passes: the first cuts the line into words in place, the second sorts the arguments
// into numbers, texts and characters. ptCmd is filled only in the second, so it stays zeroed on
// failure.
BOOL UlxTelParseLine(char *szLine, TUlxTelCmdLine *ptCmd)
{
    memset(ptCmd, 0, sizeof(*ptCmd));
    TWord atWord[1 + ULX_TEL_MAX_ARGS];
    u32 dwWords = 0;
    char *pRead = szLine;
    char *pWrite = szLine;  // quotes are removed, so the text moves left in place
    char *pStart = nullptr;
    bool bInWord = false;
    bool bInQuote = false;
    bool bQuoted = false;

    // The terminator may land on the character at pRead, but never beyond it, so no unread text is
    // lost. Runs of separators add no empty words.
    auto EndWord = [&]() {
        if (!bInWord) {
            return;
        }
        *pWrite++ = '\0';
        if (dwWords < 1 + ULX_TEL_MAX_ARGS) {  // further words are ignored
            atWord[dwWords++] = TWord{pStart, bQuoted ? (u32)ULX_TEL_ARG_TEXT : (u32)ULX_TEL_ARG_NUMBER, 0};
        }
        bInWord = false;
        bQuoted = false;
    };

    while (*pRead != '\0') {
        char c = *pRead;
        if (bInQuote) {
            if (c == '"') {
                bInQuote = false;
            } else {
                *pWrite++ = c;
            }
            ++pRead;
        } else if (c == '"') {
            // A quote inside a word continues it: ab"c d" is the single word "abc d". An empty
            // pair still makes a word, with empty text.
            if (!bInWord) {
                pStart = pWrite;
                bInWord = true;
            }
            bInQuote = true;
            bQuoted = true;
            ++pRead;
        } else if (c == '\'') {
            EndWord();
            intptr_t nChar;
            // '' gives the value 0. Testing pRead[1] before pRead[2] keeps the read within the
            // line.
            if (pRead[1] == '\'') {
                nChar = 0;
                pRead += 2;
            } else if (pRead[1] != '\0' && pRead[2] == '\'') {
                nChar = static_cast<unsigned char>(pRead[1]);
                pRead += 3;
            } else {
                return FALSE;
            }
            if (dwWords < 1 + ULX_TEL_MAX_ARGS) {
                atWord[dwWords++] = TWord{"", ULX_TEL_ARG_CHAR, nChar};
            }
        } else if (IsSeparator(c)) {
            EndWord();
            ++pRead;
        } else {
            if (!bInWord) {
                pStart = pWrite;
                bInWord = true;
            }
            *pWrite++ = c;
            ++pRead;
        }
    }
    if (bInQuote) {
        return FALSE;
    }
    EndWord();
    // A blank line succeeds with szCmd null, which the caller has to check.
    if (dwWords == 0) {
        return TRUE;
    }
    ptCmd->szCmd = atWord[0].p;
    ptCmd->dwArgNum = dwWords - 1;
    for (u32 i = 1; i < dwWords; ++i) {
        const TWord &w = atWord[i];
        u32 k = i - 1;
        if (w.eKind == ULX_TEL_ARG_CHAR) {
            ptCmd->anArg[k] = w.nChar;
            ptCmd->aeKind[k] = ULX_TEL_ARG_CHAR;
            continue;
        }
        int nValue = w.eKind == ULX_TEL_ARG_NUMBER ? atoi(w.p) : 0;
        // atoi gives 0 for "0" and "abc" alike, so the first character decides: "0" is a number,
        // "abc" a text.
        if (w.eKind == ULX_TEL_ARG_NUMBER && (nValue != 0 || w.p[0] == '0')) {
            ptCmd->anArg[k] = nValue;
            ptCmd->aeKind[k] = ULX_TEL_ARG_NUMBER;
        } else {
            ptCmd->anArg[k] = reinterpret_cast<intptr_t>(w.p);
            ptCmd->aeKind[k] = ULX_TEL_ARG_TEXT;
        }
    }
    return TRUE;
}
