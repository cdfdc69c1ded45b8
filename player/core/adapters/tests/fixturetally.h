// A count of calls by name, shared by the fixture libraries: what the engine
// called, how often and with which port.
#ifndef RENDIX_CORE_ADAPTERS_TESTS_FIXTURETALLY_H
#define RENDIX_CORE_ADAPTERS_TESTS_FIXTURETALLY_H

#include <map>
#include <mutex>
#include <string>

class CFixtureTally {
public:
    void Note(const char *szName, long nArg = 0)
    {
        std::lock_guard<std::mutex> tGuard(m_tLock);
        m_tCount[szName]++;
        m_tLast[szName] = nArg;
    }
    int Count(const char *szName)
    {
        std::lock_guard<std::mutex> tGuard(m_tLock);
        auto it = m_tCount.find(szName);
        return it == m_tCount.end() ? 0 : it->second;
    }
    long Last(const char *szName)
    {
        std::lock_guard<std::mutex> tGuard(m_tLock);
        auto it = m_tLast.find(szName);
        return it == m_tLast.end() ? -1 : it->second;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> tGuard(m_tLock);
        m_tCount.clear();
        m_tLast.clear();
    }

private:
    std::mutex m_tLock;
    std::map<std::string, int> m_tCount;
    std::map<std::string, long> m_tLast;
};

#endif
