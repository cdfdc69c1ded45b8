// Socket error numbers in the form the platform's callers were written to test.
#include <errno.h>
#include <fcntl.h>

#include "ulx/ulxos.h"

// Translates errno values into the Winsock-style numbers that callers compare against, and
// switches a descriptor between blocking and non-blocking. Several errno values may share one
// result, and a value without an entry passes through unchanged.
int UlxOsSockErrFromErrno(int nErrno)
{
    switch (nErrno) {
    case 0: return 0;
    case EINTR: return ULX_WSAEINTR;
    case EBADF: return ULX_WSAEBADF;
    case EACCES: return ULX_WSAEACCES;
    case EFAULT: return ULX_WSAEFAULT;
    case EINVAL: return ULX_WSAEINVAL;
    case EMFILE: return ULX_WSAEMFILE;
    case EAGAIN: return ULX_WSAEWOULDBLOCK;  // also EWOULDBLOCK
    case EINPROGRESS: return ULX_WSAEWOULDBLOCK;  // a non-blocking connect under way
    case EALREADY: return ULX_WSAEALREADY;
    case ENOTSOCK: return ULX_WSAENOTSOCK;
    case EMSGSIZE: return ULX_WSAEMSGSIZE;
    case EADDRINUSE: return ULX_WSAEADDRINUSE;
    case EADDRNOTAVAIL: return ULX_WSAEADDRNOTAVAIL;
    case ENETDOWN: return ULX_WSAENETDOWN;
    case ENETUNREACH: return ULX_WSAENETUNREACH;
    case ECONNABORTED: return ULX_WSAECONNABORTED;
    case ECONNRESET: return ULX_WSAECONNRESET;
    // Writing to a connection the peer has closed counts as a reset, so one test covers both.
    case EPIPE: return ULX_WSAECONNRESET;
    case ENOBUFS: return ULX_WSAENOBUFS;
    case ENOMEM: return ULX_WSAENOBUFS;
    case EISCONN: return ULX_WSAEISCONN;
    case ENOTCONN: return ULX_WSAENOTCONN;
    case ESHUTDOWN: return ULX_WSAESHUTDOWN;
    case ETIMEDOUT: return ULX_WSAETIMEDOUT;
    case ECONNREFUSED: return ULX_WSAECONNREFUSED;
    case EHOSTUNREACH: return ULX_WSAEHOSTUNREACH;
    default: return nErrno;
    }
}

// Call it straight after the failing call, since later library calls may overwrite errno.
int UlxOsSockLastError(void)
{
    return UlxOsSockErrFromErrno(errno);
}

BOOL UlxOsSockSetNonBlocking(ULX_SOCKET s, BOOL bOn)
{
    int nFlags = fcntl(s, F_GETFL, 0);
    if (nFlags < 0) {
        return FALSE;
    }
    // Built on the flags just read, so the descriptor's other flags survive.
    nFlags = bOn ? (nFlags | O_NONBLOCK) : (nFlags & ~O_NONBLOCK);
    return fcntl(s, F_SETFL, nFlags) == 0 ? TRUE : FALSE;
}
