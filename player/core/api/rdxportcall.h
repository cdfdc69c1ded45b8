/* The shape every exported port call shares, written once: the enter line,
 * the port's lock, the port's object, the call's own checks and its one
 * operation, the quit line, the lock released. A call is described by a
 * TRdxCall and its failure value; rdxportapi.cpp holds one line per export. */
#ifndef RENDIX_CORE_API_RDXPORTCALL_H
#define RENDIX_CORE_API_RDXPORTCALL_H

#include <stdio.h>

#include <functional>
#include <string>
#include <type_traits>

#include "core/api/rdxengine.h"
#include "rdxdevproxy.h"
#include "rdxlog.h"

/* Descriptor flags */
#define RDX_CALL_QUIET 0x1      /* no enter or quit line: calls made for every frame */
#define RDX_CALL_UNLOCKED 0x2   /* runs without the port's lock */
#define RDX_CALL_OWN 0x4        /* the engine's own kind only; others get the failure value and a line */
#define RDX_CALL_OWN_SILENT 0x8 /* the same without the line */

struct TRdxCall {
    const char *szName; /* the name in the log lines */
    const char *szArgs; /* names of the arguments after the port, comma-separated, for the log lines */
    unsigned dwFlags = 0;
    const char *szNoPort = nullptr; /* logged as well for a free port: "[port]" and this text */
};

class CVXDevProxy;
/* The engine's own kind behind a port (owner marker 0), or null for any other kind. */
CVXDevProxy *RdxOwnKind(IDevProxy *p);

namespace rdxcall {
inline void AppendValue(std::string &s, const void *p)
{
    char ach[32];
    snprintf(ach, sizeof(ach), "%p", p);
    s += ach;
}

template <typename T>
void AppendValue(std::string &s, T v)
{
    char ach[32];
    if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>) {
        snprintf(ach, sizeof(ach), "%p", reinterpret_cast<void *>(v));
    } else if constexpr (std::is_pointer_v<T>) {
        snprintf(ach, sizeof(ach), "%p", static_cast<const void *>(v));
    } else if constexpr (std::is_floating_point_v<T>) {
        snprintf(ach, sizeof(ach), "%f", static_cast<double>(v));
    } else if constexpr (std::is_signed_v<T>) {
        snprintf(ach, sizeof(ach), "%lld", static_cast<long long>(v));
    } else {
        snprintf(ach, sizeof(ach), "%llu", static_cast<unsigned long long>(v));
    }
    s += ach;
}

/* ",name:value" for each named argument; arguments past the names are not printed. */
inline void AppendArgs(std::string &, const char *) {}

template <typename T, typename... A>
void AppendArgs(std::string &s, const char *szNames, T v, A... a)
{
    if (szNames == nullptr || *szNames == '\0') {
        return;
    }
    const char *szEnd = szNames;
    while (*szEnd != '\0' && *szEnd != ',') {
        ++szEnd;
    }
    s += ',';
    s.append(szNames, szEnd);
    s += ':';
    AppendValue(s, v);
    AppendArgs(s, *szEnd == ',' ? szEnd + 1 : szEnd, a...);
}

template <typename R, typename... A>
void LogLine(const TRdxCall &t, int nPort, const char *szWhat, const R *pRet, A... a)
{
    std::string s = std::string(" ") + szWhat + " " + t.szName;
    AppendArgs(s, t.szArgs, a...);
    if (pRet != nullptr) {
        s += ",ret:";
        AppendValue(s, *pRet);
    }
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]%s ", nPort, s.c_str());
}

/* Callbacks cross the port interface untyped. */
template <typename T>
auto Forward(T v)
{
    if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>) {
        return reinterpret_cast<RDX_CALLBACK>(v);
    } else {
        return v;
    }
}

void LogOwnOnly(int nPort, const char *szName);
void LogNoPort(int nPort, const char *szText);
}  // namespace rdxcall

/* Runs op on the port's object: a member of IDevProxy (callbacks handed on
 * untyped) or a callable taking the object and the arguments. rFail is the
 * answer for a free port or a port of the wrong kind. */
template <typename R, typename Op, typename... A>
R RdxPortCall(const TRdxCall &t, R rFail, int nPort, Op op, A... a)
{
    const bool bLog = (t.dwFlags & RDX_CALL_QUIET) == 0;
    if (bLog) {
        rdxcall::LogLine<R>(t, nPort, "enter", nullptr, a...);
    }
    CFuncLock tLock((t.dwFlags & RDX_CALL_UNLOCKED) != 0 ? -1 : nPort);
    IDevProxy *p = nullptr;
    if (!CheckDecoder(&p, nPort)) {
        if (t.szNoPort != nullptr) {
            rdxcall::LogNoPort(nPort, t.szNoPort);
        }
        return rFail;
    }
    if ((t.dwFlags & (RDX_CALL_OWN | RDX_CALL_OWN_SILENT)) != 0 && RdxOwnKind(p) == nullptr) {
        if ((t.dwFlags & RDX_CALL_OWN) != 0) {
            rdxcall::LogOwnOnly(nPort, t.szName);
        }
        return rFail;
    }
    R r;
    if constexpr (std::is_member_function_pointer_v<Op>) {
        r = static_cast<R>(std::invoke(op, p, rdxcall::Forward(a)...));
    } else {
        r = static_cast<R>(op(p, a...));
    }
    if (bLog) {
        rdxcall::LogLine(t, nPort, "quit", &r, a...);
    }
    return r;
}

#endif
