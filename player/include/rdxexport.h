/* Marks what librendix.so exports: flat calls (RDX_API) and classes whose
 * members other libraries may call by name (RDX_CLASS). */
#ifndef RENDIX_RDXEXPORT_H
#define RENDIX_RDXEXPORT_H

#ifdef __cplusplus
#define RDX_API extern "C" __attribute__((visibility("default")))
#else
#define RDX_API __attribute__((visibility("default")))
#endif
#define RDX_CLASS __attribute__((visibility("default")))

#if defined(__GNUC__)
#define RDX_PRINTF(fmtpos, argpos) __attribute__((format(printf, fmtpos, argpos)))
#else
#define RDX_PRINTF(fmtpos, argpos)
#endif

#endif
