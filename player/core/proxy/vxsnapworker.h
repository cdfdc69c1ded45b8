/* The process's one snapshot worker: it takes the asynchronous snapshots of
 * every port, one request at a time, and reports each through the port's
 * run-time callback. A request names its proxy; a proxy that goes away
 * first cancels its queued request or waits for the one being taken. */
#ifndef RENDIX_CORE_PROXY_VXSNAPWORKER_H
#define RENDIX_CORE_PROXY_VXSNAPWORKER_H

class CVXDevProxy;

/* The worker thread's name. */
#define VXSNAP_THREAD_NAME "rdxsnap"
/* Longest path a request holds, with its terminator. */
#define VXSNAP_PATH_MAX 512

/* Queues a request (a target of 0 x 0 scales nothing), starting the thread
 * on first use: 0, 1 when one is pending or the path is too long, 8 when
 * the thread cannot start. */
int SnapWorkerPost(CVXDevProxy *pProxy, const char *szPath, int nKind, int nWidth, int nHeight);
/* A request of any port is pending (queued, taken or being reported). */
bool SnapWorkerPending(void);
/* The worker still has to read pProxy's picture: its request is queued or
 * being taken, not yet being reported. */
bool SnapWorkerReading(const CVXDevProxy *pProxy);
/* Called when pProxy goes: its queued request is dropped, one being taken
 * or reported is waited for (unless the worker itself is the caller). */
void SnapWorkerRelease(const CVXDevProxy *pProxy);
/* Ends the thread (the engine's last clean-up); a later request starts it again. */
void SnapWorkerEnd(void);

#endif
