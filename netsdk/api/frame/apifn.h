/* A reference to a callable that the frame calls before it returns (nothing is copied or stored). */
#ifndef NETSDK_API_FRAME_APIFN_H
#define NETSDK_API_FRAME_APIFN_H

#include <memory>
#include <type_traits>
#include <utility>

template <class TSig>
class TApiFn;

template <class R, class... A>
class TApiFn<R(A...)> {
public:
    template <class F, class = std::enable_if_t<!std::is_same<std::decay_t<F>, TApiFn>::value>>
    TApiFn(F &&fn)  // NOLINT: converts from any callable on purpose
        : m_pObj(const_cast<void *>(static_cast<const void *>(std::addressof(fn)))),
          m_pfnCall([](void *pObj, A... a) -> R {
              return (*static_cast<std::remove_reference_t<F> *>(pObj))(std::forward<A>(a)...);
          })
    {
    }

    R operator()(A... a) const { return m_pfnCall(m_pObj, std::forward<A>(a)...); }

private:
    void *m_pObj;
    R (*m_pfnCall)(void *, A...);
};

#endif
