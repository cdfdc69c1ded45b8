/* What the debug commands reach of parts that have no exported call yet: the
 * file reads go straight to the port's object, the re-encoder's mode to what
 * the proxy keeps. Each turns into the exported call once that exists. */
#ifndef RENDIX_CORE_DEBUG_RDXDBGPENDING_H
#define RENDIX_CORE_DEBUG_RDXDBGPENDING_H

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

#endif
