/* A caller of librendix.so written in C against player/include alone: it
 * plays a program stream into an X window of its own, turned a quarter, and
 * writes every picture the YUV callback receives to a file.
 *
 *   rendix_cplayer <stream.ps> <pictures.yuv> <screenshot.xwd> <pictures expected> [snapshot dir]
 *
 * Prints "pictures at screenshot: N", "picture size: W H" and "pictures: N";
 * exits non-zero with the failing step named. With a snapshot directory it
 * also writes "sync.jpg", "small.bmp" (160 x 120), "getbmp.bmp" and, through
 * the engine's snapshot worker, "async.bmp", and prints "pictures at
 * snapshot: N", "async report: MODE COUNT ERROR" and "snapshot worker
 * before cleanup: 0|1" and "... after cleanup: 0|1". */
#include <X11/Xlib.h>
#include <dirent.h>
#include <poll.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rdxplay.h"

typedef struct TPictures {
    pthread_mutex_t tLock;
    FILE *pOut;
    int nCount;
} TPictures;

static void OnPicture(int nPort, __tVXFrameInfo *pFrame, void *pUser)
{
    TPictures *pt = (TPictures *)pUser;
    (void)nPort;
    pthread_mutex_lock(&pt->tLock);
    fwrite(pFrame->pData, 1, pFrame->dwDataLen, pt->pOut);
    pt->nCount++;
    pthread_mutex_unlock(&pt->tLock);
}

static int Count(TPictures *pt)
{
    pthread_mutex_lock(&pt->tLock);
    int n = pt->nCount;
    pthread_mutex_unlock(&pt->tLock);
    return n;
}

static int Fail(const char *szStep, int nPort)
{
    fprintf(stderr, "%s failed, code %d\n", szStep, nPort >= 0 ? PLAYVX_GetLastError(nPort) : -1);
    return 1;
}

/* A mapped window of w x h, or 0. */
static Window OpenWindow(Display *pDisplay, int w, int h)
{
    Window wnd = XCreateSimpleWindow(pDisplay, DefaultRootWindow(pDisplay), 0, 0, (unsigned)w, (unsigned)h, 0, 0, 0);
    XSelectInput(pDisplay, wnd, StructureNotifyMask);
    XMapWindow(pDisplay, wnd);
    for (int i = 0; i < 100; ++i) {
        while (XPending(pDisplay) > 0) {
            XEvent ev;
            XNextEvent(pDisplay, &ev);
            if (ev.type == MapNotify) {
                return wnd;
            }
        }
        struct pollfd tPoll = {ConnectionNumber(pDisplay), POLLIN, 0};
        poll(&tPoll, 1, 50);
    }
    return 0;
}

static unsigned char *ReadAll(const char *szPath, long *pnSize)
{
    FILE *pf = fopen(szPath, "rb");
    if (pf == NULL) {
        return NULL;
    }
    fseek(pf, 0, SEEK_END);
    *pnSize = ftell(pf);
    fseek(pf, 0, SEEK_SET);
    unsigned char *p = malloc((size_t)*pnSize);
    if (p != NULL && fread(p, 1, (size_t)*pnSize, pf) != (size_t)*pnSize) {
        free(p);
        p = NULL;
    }
    fclose(pf);
    return p;
}

typedef struct TReport {
    pthread_mutex_t tLock;
    int bDone;
    PLAYVX_RUNTIME_INFO tInfo;
} TReport;

static void OnRunTime(int nPort, void *pRecord, void *pUser)
{
    TReport *pt = (TReport *)pUser;
    (void)nPort;
    pthread_mutex_lock(&pt->tLock);
    if (((PLAYVX_RUNTIME_INFO *)pRecord)->nMode == 13) {
        pt->tInfo = *(PLAYVX_RUNTIME_INFO *)pRecord;
        pt->bDone = 1;
    }
    pthread_mutex_unlock(&pt->tLock);
}

/* 1 when a thread of this process has the snapshot worker's name. */
static int WorkerRunning(void)
{
    DIR *pDir = opendir("/proc/self/task");
    struct dirent *pEntry;
    int bFound = 0;
    while (pDir != NULL && (pEntry = readdir(pDir)) != NULL) {
        char szPath[300];
        char szName[64] = "";
        snprintf(szPath, sizeof(szPath), "/proc/self/task/%s/comm", pEntry->d_name);
        FILE *pf = fopen(szPath, "r");
        if (pf != NULL) {
            bFound |= fgets(szName, sizeof(szName), pf) != NULL && strcmp(szName, "rdxsnap\n") == 0;
            fclose(pf);
        }
    }
    if (pDir != NULL) {
        closedir(pDir);
    }
    return bFound;
}

static int Snapshots(int nPort, const char *szDir, int nWidth, int nHeight, TPictures *ptPictures)
{
    char szPath[512];
    printf("pictures at snapshot: %d\n", Count(ptPictures));
    snprintf(szPath, sizeof(szPath), "%s/sync.jpg", szDir);
    if (PLAYVX_SaveSnapshot(nPort, szPath, 1) != 1) {
        return Fail("PLAYVX_SaveSnapshot", nPort);
    }
    snprintf(szPath, sizeof(szPath), "%s/small.bmp", szDir);
    if (PLAYVX_CatchResizePic(nPort, szPath, 160, 120, 0) != 1) {
        return Fail("PLAYVX_CatchResizePic", nPort);
    }
    const int nImage = nWidth * nHeight * 4 + 54;
    unsigned char *pImage = malloc((size_t)nImage);
    int nWritten = 0;
    if (pImage == NULL || PLAYVX_GetBmp(nPort, pImage, nImage, &nWritten) != 1) {
        free(pImage);
        return Fail("PLAYVX_GetBmp", nPort);
    }
    snprintf(szPath, sizeof(szPath), "%s/getbmp.bmp", szDir);
    FILE *pf = fopen(szPath, "wb");
    if (pf != NULL) {
        fwrite(pImage, 1, (size_t)nWritten, pf);
        fclose(pf);
    }
    free(pImage);

    static TReport tReport = {PTHREAD_MUTEX_INITIALIZER, 0, {0, 0, 0, 0, 0, {0, 0, 0}}};
    const int32_t nOn = 1;
    if (PLAYVX_SetRunTimeInfoCallBack(nPort, OnRunTime, &tReport) != 1 || PLAYVX_SetDecodeState(nPort, 5, &nOn) != 1) {
        return Fail("PLAYVX_SetDecodeState", nPort);
    }
    snprintf(szPath, sizeof(szPath), "%s/async.bmp", szDir);
    if (PLAYVX_SaveSnapshot(nPort, szPath, 6) != 1) {
        return Fail("PLAYVX_SaveSnapshot async", nPort);
    }
    int bDone = 0;
    for (int i = 0; i < 1000 && !bDone; ++i) {
        poll(NULL, 0, 10);
        pthread_mutex_lock(&tReport.tLock);
        bDone = tReport.bDone;
        pthread_mutex_unlock(&tReport.tLock);
    }
    printf("async report: %d %d %d\n", tReport.tInfo.nMode, tReport.tInfo.nCount, tReport.tInfo.nErrorCode);
    printf("snapshot worker before cleanup: %d\n", WorkerRunning());
    return 0;
}

int main(int argc, char **argv)
{
    if (argc != 5 && argc != 6) {
        fprintf(stderr, "usage: %s <stream.ps> <pictures.yuv> <screenshot.xwd> <pictures expected>\n", argv[0]);
        return 2;
    }
    const int nExpected = atoi(argv[4]);
    long nSize = 0;
    unsigned char *pStream = ReadAll(argv[1], &nSize);
    TPictures tPictures = {PTHREAD_MUTEX_INITIALIZER, fopen(argv[2], "wb"), 0};
    Display *pDisplay = XOpenDisplay(NULL);
    if (pStream == NULL || tPictures.pOut == NULL || pDisplay == NULL) {
        fprintf(stderr, "cannot read the stream, write the pictures or open the display\n");
        return 1;
    }
    /* The picture is 320 x 240; turned a quarter it fills 240 x 320. */
    const Window wnd = OpenWindow(pDisplay, 240, 320);
    if (wnd == 0) {
        return Fail("window", -1);
    }

    if (PLAYVX_Startup() != 1) {
        return Fail("PLAYVX_Startup", -1);
    }
    int nPort = -1;
    if (PLAYVX_GetPort(NULL, 0, &nPort) != 1) {
        return Fail("PLAYVX_GetPort", -1);
    }
    if (PLAYVX_SetYUVDataCallback(nPort, OnPicture, &tPictures) != 1) {
        return Fail("PLAYVX_SetYUVDataCallback", nPort);
    }
    if (PLAYVX_OpenStream(nPort, NULL, 0, 8 * 1024 * 1024) != 1) {
        return Fail("PLAYVX_OpenStream", nPort);
    }
    /* The whole stream comes at once: show each picture as it is decoded
     * rather than pace it as live, which would drop pictures to catch up. */
    if (PLAYVX_SetDecoderMode(nPort, 0) != 1) {
        return Fail("PLAYVX_SetDecoderMode", nPort);
    }
    if (PLAYVX_SetRotateAngle(nPort, 90) != 1) {
        return Fail("PLAYVX_SetRotateAngle", nPort);
    }
    if (PLAYVX_Play(nPort, (RDX_HWND)wnd) != 1) {
        return Fail("PLAYVX_Play", nPort);
    }
    unsigned nSeq = 0;
    for (long nPos = 0; nPos < nSize; nPos += 4096) {
        tagRawData tBlock;
        memset(&tBlock, 0, sizeof(tBlock));
        tBlock.pData = pStream + nPos;
        tBlock.dwDataSize = (uint32_t)(nSize - nPos < 4096 ? nSize - nPos : 4096);
        tBlock.byMediaType = RDX_MEDIA_PS;
        tBlock.dwFrameID = ++nSeq;
        if (PLAYVX_InputStreamData(nPort, &tBlock) != 1) {
            return Fail("PLAYVX_InputStreamData", nPort);
        }
    }
    /* The decoder gives its last picture when the stream stops; wait for the
     * others (30 s at most), then for the window to have drawn them. */
    for (int i = 0; i < 3000 && Count(&tPictures) + 1 < nExpected; ++i) {
        poll(NULL, 0, 10);
    }
    int nLast = -1;
    for (int i = 0, nSame = 0; i < 100 && nSame < 3; ++i) {
        poll(NULL, 0, 100);
        const int nPlayed = PLAYVX_GetPlayedFrames(nPort);
        nSame = nPlayed == nLast && nPlayed > 0 ? nSame + 1 : 0;
        nLast = nPlayed;
    }
    const int nAtShot = Count(&tPictures);
    char szCmd[1024];
    snprintf(szCmd, sizeof(szCmd), "xwd -silent -id %lu -out '%s'", (unsigned long)wnd, argv[3]);
    if (system(szCmd) != 0) {
        return Fail("xwd", -1);
    }
    printf("pictures at screenshot: %d\n", nAtShot);
    int nWidth = 0;
    int nHeight = 0;
    if (PLAYVX_GetPictureSize(nPort, &nWidth, &nHeight) != 1) {
        return Fail("PLAYVX_GetPictureSize", nPort);
    }
    printf("picture size: %d %d\n", nWidth, nHeight);
    if (argc > 5 && Snapshots(nPort, argv[5], nWidth, nHeight, &tPictures) != 0) {
        return 1;
    }

    if (PLAYVX_Stop(nPort) != 1) {
        return Fail("PLAYVX_Stop", nPort);
    }
    if (PLAYVX_CloseStream(nPort) != 1) {
        return Fail("PLAYVX_CloseStream", nPort);
    }
    PLAYVX_FreePort(nPort);
    PLAYVX_Cleanup();
    printf("pictures: %d\n", Count(&tPictures));
    if (argc > 5) {
        printf("snapshot worker after cleanup: %d\n", WorkerRunning());
    }

    XDestroyWindow(pDisplay, wnd);
    XCloseDisplay(pDisplay);
    fclose(tPictures.pOut);
    free(pStream);
    return 0;
}
