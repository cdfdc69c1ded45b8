/* String helpers of the engine. */
#ifndef RENDIX_RDXSTRING_H
#define RENDIX_RDXSTRING_H

#include "rdxexport.h"

/* Index of the last occurrence of szSub in szText, or -1; an empty szSub
 * gives the length of szText. */
RDX_API int rfind(const char *szText, const char *szSub);

#endif
