/* Basic types and export markers shared by every part of the platform library. */
#ifndef ULX_ULXTYPES_H
#define ULX_ULXTYPES_H

#include <stddef.h>
#include <stdint.h>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef int8_t s8;
typedef int16_t s16;
typedef int32_t s32;
typedef int64_t s64;

#ifndef ULX_BOOL_DEFINED
#define ULX_BOOL_DEFINED
typedef int BOOL;
#endif
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#ifdef __cplusplus
#define ULX_EXTERN_C extern "C"
#else
#define ULX_EXTERN_C
#endif

/* Marks a function that every deliverable exports from its own copy. */
#define ULX_API ULX_EXTERN_C __attribute__((visibility("default")))

#if defined(__GNUC__)
#define ULX_PRINTF(fmtpos, argpos) __attribute__((format(printf, fmtpos, argpos)))
#else
#define ULX_PRINTF(fmtpos, argpos)
#endif

#endif
