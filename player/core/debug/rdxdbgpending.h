/* What the debug commands reach of parts that have no exported call yet: the
 * file calls and the re-encode configuration go straight to the port's
 * object, the re-encoder's mode to what the proxy keeps. Each turns into the
 * exported call once that exists. */
#ifndef RENDIX_CORE_DEBUG_RDXDBGPENDING_H
#define RENDIX_CORE_DEBUG_RDXDBGPENDING_H

#include <stdint.h>

class CVXDevProxy;

/* A key-frame position record: file position, frame length, number and time. */
struct TRdxDbgKeyPos {
    int nFilePos;
    int nFrameLen;
    int nFrameNum;
    int nFrameTime;
};

int RdxDbgTotalFrameNum(int nPort);
int RdxDbgTotalTime(int nPort);
/* bNext 0 the key frame at or before the position, 1 the next one. */
int RdxDbgKeyFramePos(int nPort, int bNext, TRdxDbgKeyPos *pt);
float RdxDbgPlayPos(int nPort);
void RdxDbgSetReEncodeMode(CVXDevProxy *pProxy, int nMode);

/* Open and close a file on the port, and move in it. */
int RdxDbgOpenFile(int nPort, const char *szFile);
int RdxDbgCloseFile(int nPort);
int RdxDbgSetPlayTime(int nPort, int nMs);
int RdxDbgSetPlayPos(int nPort, float fPos);

/* The re-encode record as far as these commands fill it: its audio part. */
struct TRdxDbgReEncode {
    int32_t bAudio;
    int32_t nAudioType;
    uint16_t wChannels;
    uint16_t wBitWidth;
    uint32_t dwSampleRate;
    uint8_t abyRest[64 - 16];
};
int RdxDbgConfigReEncode(int nPort, TRdxDbgReEncode *pt, int nStream);

#endif
