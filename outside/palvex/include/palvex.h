/*
 * Decoding SDK: stream playback into windows for the client. Every call
 * returns 0 on success.
 */
#ifndef PALVEX_H
#define PALVEX_H

#define PALVEX_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Starts the library; a second call while started is harmless and returns 0. */
PALVEX_API int DEC_Init(void);
/* Stops the library; also harmless when not started. */
PALVEX_API int DEC_Cleanup(void);

#ifdef __cplusplus
}
#endif

#endif
