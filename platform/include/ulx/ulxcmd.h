/*
 * The debug-command table: the only functions the console may call by name.
 * Each deliverable registers its documented commands under its module name.
 */
#ifndef ULX_ULXCMD_H
#define ULX_ULXCMD_H

#include "ulx/ulxtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*PFUlxCmd)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                        intptr_t);

#define ULX_CMD_MAX_NUM 512
#define ULX_CMD_MODULE_LEN 32
#define ULX_CMD_NAME_LEN 64
#define ULX_CMD_HELP_LEN 128

typedef struct TUlxCmdEntry {
    char achModule[ULX_CMD_MODULE_LEN];
    char achName[ULX_CMD_NAME_LEN];
    char achHelp[ULX_CMD_HELP_LEN];
    PFUlxCmd pfCmd;
} TUlxCmdEntry;

/* 1 when registered; 0 for bad arguments, a name already in the module, or a full table. */
int UlxCmdRegister(const char *szModule, const char *szName, PFUlxCmd pfCmd, const char *szHelp);
/* The command of that module (any module when szModule is null), or null. */
PFUlxCmd UlxCmdFind(const char *szModule, const char *szName);
/* Entries in registration order; null past the end. */
const TUlxCmdEntry *UlxCmdAt(u32 dwIndex);
u32 UlxCmdCount(void);

/* The module under which the platform registers its own commands. Every
 * deliverable carries the platform, so the console offers these commands in
 * every module's table as well. */
#define ULX_CMD_MODULE_PLATFORM "ulx"
/* Registers the platform's own commands (repeatable: later calls change nothing). */
void UlxCmdRegisterPlatform(void);

#ifdef __cplusplus
}

#include <stddef.h>

#include <type_traits>
#include <utility>

/*
 * ULX_CMD(fn) turns a function of up to ten integer or pointer parameters,
 * returning an integer or nothing, into a PFUlxCmd, so that a command keeps
 * its own signature and is never called through a mismatched type:
 *     UlxCmdRegister(ULX_CMD_MODULE_PLATFORM, "UlxMemShow", ULX_CMD(UlxMemShow), "...");
 * A command that returns nothing reports 0.
 */
namespace ulxcmd_detail {
template <typename T>
T ArgAs(intptr_t n)
{
    static_assert(std::is_pointer<T>::value || std::is_integral<T>::value || std::is_enum<T>::value,
                  "console commands take integers or pointers");
    if constexpr (std::is_pointer<T>::value) {
        return reinterpret_cast<T>(n);
    } else {
        return static_cast<T>(n);
    }
}

template <typename Sig, Sig F>
struct Adapter;

template <typename R, typename... A, R (*F)(A...)>
struct Adapter<R (*)(A...), F> {
    static_assert(sizeof...(A) <= 10, "console commands take at most ten arguments");

    template <size_t... I>
    static int Invoke(const intptr_t *pn, std::index_sequence<I...>)
    {
        (void)pn;
        if constexpr (std::is_void<R>::value) {
            F(ArgAs<A>(pn[I])...);
            return 0;
        } else {
            return static_cast<int>(F(ArgAs<A>(pn[I])...));
        }
    }

    static int Call(intptr_t n0, intptr_t n1, intptr_t n2, intptr_t n3, intptr_t n4, intptr_t n5, intptr_t n6,
                    intptr_t n7, intptr_t n8, intptr_t n9)
    {
        const intptr_t an[10] = {n0, n1, n2, n3, n4, n5, n6, n7, n8, n9};
        return Invoke(an, std::index_sequence_for<A...>{});
    }
};
}  // namespace ulxcmd_detail

#define ULX_CMD(fn) (&ulxcmd_detail::Adapter<decltype(&(fn)), &(fn)>::Call)
#endif

#endif
