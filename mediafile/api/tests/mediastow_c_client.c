/* A C program that reaches libmediastowdll.so only through dlopen and dlsym:
 * it reads the frames of a recording, writes them into one MP4 and one ASF
 * recording, and reads both back.
 *   mediastow_c_client <library> <input.asf> <out.mp4> <out.asf>
 * Prints "frames <n>" for the input and "read <path> <n> stream<s> <n>..."
 * for each output. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mediastowdll.h"

/* Copies the streams and frames of one recording into static tables, then replays them into two
   output files and counts what can be read back. ReadInput fills the tables and must run before
   Write, which only reads them. PullAll serves both the input and the read-back, and clears the
   per-stream counts on each call, so main prints them before the next file is read. */
#define MAX_FRAMES 4096
#define MAX_STREAMS 4

/* One kept frame. The payload is a heap copy, so it outlives the reader it came from; main frees
   it after the last write. */
typedef struct {
    uint8_t byStream;
    uint32_t dwTime;
    uint32_t bKey;
    uint32_t dwSize;
    uint8_t *pby;
} TCopy;

static void *g_pLib;

/* Exits with 3 on a missing symbol, so callers can use the result without a null test. */
static void *Sym(const char *szName)
{
    void *p = dlsym(g_pLib, szName);
    if (!p) {
        fprintf(stderr, "missing %s\n", szName);
        exit(3);
    }
    return p;
}

/* Takes the function's type from the header and its address from dlsym. __typeof__ does not
   evaluate its operand, so the program needs no link against the library; CALL(File_Close) looks
   up "File_Close" on each use. */
#define CALL(name) ((__typeof__(&name))Sym(#name))

static TCopy g_atFrames[MAX_FRAMES];
static int g_nFrames;
static TStreamProperty g_atStreams[MAX_STREAMS];
/* Static because the entries of g_atStreams point into these buffers, and Write uses them long
   after ReadInput has returned. */
static uint8_t g_aabyCodec[MAX_STREAMS][256];
static uint16_t g_wStreams;

/* Frames read back per stream number. */
static int g_anPerStream[128];

/* Pulls every frame of an open reader; the count, or -1. */
static int PullAll(uint32_t dwReader, int bKeep)
{
    int n = 0;
    memset(g_anPerStream, 0, sizeof(g_anPerStream));
    if (CALL(File_Start)(0, dwReader, 0, 0) != 0) {
        return -1;
    }
    for (;;) {
        uint16_t wState = 0;
        TFrameData *pt = NULL;
        /* An error code and a missing frame both end the loop, and the count so far is returned. */
        if (CALL(File_GetNextFrame)(&wState, &pt, dwReader) != 0 || !pt) {
            break;
        }
        /* n goes on counting when the table is full: 5000 frames return 5000 but leave 4096
           copies. That is why the loops over g_atFrames test both g_nFrames and MAX_FRAMES. */
        if (bKeep && n < MAX_FRAMES) {
            TCopy *pc = &g_atFrames[n];
            pc->byStream = pt->byStreamNumber;
            pc->dwTime = pt->dwTimeStamp;
            pc->bKey = pt->bKeyFrame;
            pc->dwSize = pt->dwFrameSize;
            pc->pby = malloc(pt->dwFrameSize);
            memcpy(pc->pby, pt->pbyFrameData, pt->dwFrameSize);
        }
        n++;
        /* The mask keeps the index inside the 128 counters; stream 130 would count as 2. */
        g_anPerStream[pt->byStreamNumber & 127]++;
        /* Tested after counting, so the frame delivered together with state 2 is included. */
        if (wState == 2) {
            break;
        }
    }
    return n;
}

static int ReadInput(const char *szPath)
{
    uint32_t dwReader = 0;
    /* The order matters: g_wStreams is compared only after the library has filled it. More than
       MAX_STREAMS streams would overrun the static tables. */
    if (CALL(File_Create_Read)(szPath, &dwReader) != 0 ||
        CALL(File_Open_Read)(szPath, NULL, NULL, NULL, dwReader) != 0 ||
        CALL(File_GetStreamTotal)(&g_wStreams, dwReader) != 0 || g_wStreams > MAX_STREAMS) {
        return -1;
    }
    for (uint8_t i = 0; i < g_wStreams; i++) {
        uint16_t wType = 0, wCodec = 0;
        uint32_t dwEc = 0;
        /* The sizes are asked for first, so that the buffer pointer and length are in place before
           the properties are fetched. */
        if (CALL(File_GetStreamPropertyRelativeFieldLenth)(i, &wType, &dwEc, &wCodec, dwReader) != 0 ||
            wCodec > sizeof(g_aabyCodec[i])) {
            return -1;
        }
        TStreamProperty *pt = &g_atStreams[i];
        memset(pt, 0, sizeof(*pt));
        if (wType == 0) {
            pt->tAudioMediaInfo.wCodecSpecificDataSize = wCodec;
            pt->tAudioMediaInfo.pbyCodecSpecificData = wCodec ? g_aabyCodec[i] : NULL;
        } else {
            /* The format size includes 40 bytes on top of the codec data: 30 codec bytes give 70. */
            pt->tVideoMediaInfo.dwFormatDataSize = 40u + wCodec;
            pt->tVideoMediaInfo.pbyCodecSpecificData = wCodec ? g_aabyCodec[i] : NULL;
        }
        if (CALL(File_GetStreamPropertyByIndex)(i, pt, dwReader) != 0) {
            return -1;
        }
        /* Set after the properties are fetched, so 25 replaces whatever rate the library gave. */
        if (wType == 1) {
            pt->dwFrameRate = 25;
        }
    }
    g_nFrames = PullAll(dwReader, 1);
    CALL(File_Release_Read)(dwReader);
    return g_nFrames;
}

/* Returns 0 on success. Streams must be added before File_BeginWriting, and samples go between
   that and File_EndWriting. */
static int Write(const char *szPath)
{
    uint32_t dwWriter = 0;
    uint32_t dwRet = CALL(VxmFile_Open)(szPath, NULL, 1700000000u, &dwWriter);
    if (dwRet != 0) {
        fprintf(stderr, "open %s: %u\n", szPath, dwRet);
        return -1;
    }
    for (uint16_t i = 0; i < g_wStreams; i++) {
        /* The library gets a local copy of the struct, so the table stays the same for the second
           output; the codec pointer inside still refers to g_aabyCodec. */
        TStreamProperty t = g_atStreams[i];
        if ((dwRet = CALL(File_AddStream)(&t, dwWriter)) != 0) {
            fprintf(stderr, "add stream %u: %u\n", i, dwRet);
            return -1;
        }
    }
    if ((dwRet = CALL(File_BeginWriting)(dwWriter)) != 0) {
        fprintf(stderr, "begin: %u\n", dwRet);
        return -1;
    }
    for (int i = 0; i < g_nFrames && i < MAX_FRAMES; i++) {
        const TCopy *pc = &g_atFrames[i];
        dwRet = CALL(File_WriteSample)(pc->byStream, pc->pby, pc->dwSize, pc->bKey, pc->dwTime, 40, NULL, dwWriter);
        if (dwRet != 0) {
            fprintf(stderr, "sample %d: %u\n", i, dwRet);
            return -1;
        }
    }
    if ((dwRet = CALL(File_EndWriting)(dwWriter)) != 0) {
        fprintf(stderr, "end: %u\n", dwRet);
        return -1;
    }
    return (int)CALL(File_Close)(dwWriter);
}

static int ReadBack(const char *szPath)
{
    uint32_t dwReader = 0;
    if (CALL(File_Create_Read)(szPath, &dwReader) != 0 ||
        CALL(File_Open_Read)(szPath, NULL, NULL, NULL, dwReader) != 0) {
        return -1;
    }
    /* Only counts: keeping frames here would overwrite the input copies that the next output
       needs. */
    int n = PullAll(dwReader, 0);
    CALL(File_Release_Read)(dwReader);
    return n;
}

int main(int argc, char **argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: %s <library> <input.asf> <out.mp4> <out.asf>\n", argv[0]);
        return 2;
    }
    g_pLib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!g_pLib) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    CALL(File_VxmFileStartUp)();
    int nRet = 0;
    printf("frames %d\n", ReadInput(argv[2]));
    /* Arguments 3 and 4 are the outputs. A failed write sets the exit status to 1 but the other
       output is still tried; a failed read-back shows as -1 in the printed line. */
    for (int i = 3; i < 5; i++) {
        if (Write(argv[i]) != 0) {
            nRet = 1;
            continue;
        }
        int n = ReadBack(argv[i]);
        printf("read %s %d", argv[i], n);
        /* Slot 0 is not listed, though its frames are part of the total n. */
        for (int s = 1; s < 128; s++) {
            if (g_anPerStream[s]) {
                printf(" stream%d %d", s, g_anPerStream[s]);
            }
        }
        printf("\n");
    }
    CALL(File_VxmFileCleanUp)();
    for (int i = 0; i < g_nFrames && i < MAX_FRAMES; i++) {
        free(g_atFrames[i].pby);
    }
    /* Left loaded until the exit: the sanitizers' leak check cannot read an
     * unloaded library. */
    return nRet;
}
