/* Marks corvalink's exported calls. */
#ifndef NETSDK_NETSDKEXPORT_H
#define NETSDK_NETSDKEXPORT_H

#ifdef __cplusplus
/* C linkage prevents name mangling; default visibility exports even under -fvisibility=hidden. */
#define NET_API extern "C" __attribute__((visibility("default")))
#else
/* C has no extern "C" syntax. */
#define NET_API __attribute__((visibility("default")))
#endif

#endif
