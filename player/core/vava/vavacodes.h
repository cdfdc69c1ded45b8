/* Result codes of the stream library. */
#ifndef RENDIX_CORE_VAVA_VAVACODES_H
#define RENDIX_CORE_VAVA_VAVACODES_H

#define VAVA_OK 0
#define VAVA_ERR_HANDLE 18000
#define VAVA_ERR_PES_INPUT 18001
#define VAVA_ERR_PES_START 18002
/* a header length that runs past the packet or past the bytes present */
#define VAVA_ERR_PES_LENGTH 18003
#define VAVA_ERR_PES_FIXED 18004
#define VAVA_ERR_PES_PTS_PREFIX 18005
#define VAVA_ERR_PES_PTSDTS_PREFIX 18006
#define VAVA_ERR_PES_DTS_PREFIX 18007
#define VAVA_ERR_PES_STREAM 18009
#define VAVA_ERR_READ_INPUT 18401
#define VAVA_ERR_READ_FAIL 18402
#define VAVA_ERR_READ_OVERFLOW 18403

#endif
