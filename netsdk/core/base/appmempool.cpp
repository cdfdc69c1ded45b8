// Blocks with a header that names their pool; a null pool is the C heap.
#include <stdlib.h>
#include <string.h>

#include "appbaselog.h"
#include "appmemblock.h"

namespace {
const char *Tag(const char *szFile)
{
    return szFile != nullptr ? szFile : "";
}

TAppMemBlockHead *HeadOf(void *pvMem)
{
    return reinterpret_cast<TAppMemBlockHead *>(static_cast<char *>(pvMem) - sizeof(TAppMemBlockHead));
}

bool IsOurs(const TAppMemBlockHead *ptHead)
{
    return ptHead->dwMagic == APP_MEM_MAGIC;
}

void *HeapMalloc(uint32_t dwSize)
{
    void *pv = malloc(static_cast<size_t>(dwSize) + sizeof(TAppMemBlockHead));
    if (pv == nullptr) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppMemPool NULL malloc failed with size %lu\n", "AppMemPoolMallocEx",
                static_cast<unsigned long>(dwSize));
        return nullptr;
    }
    APP_LOG(APP_LOG_MEM, "[MEMDBG-2] %s: AppMemPool NULL  malloc %p with size %lu\n", "AppMemPoolMallocEx",
            static_cast<char *>(pv) + sizeof(TAppMemBlockHead), static_cast<unsigned long>(dwSize));
    return pv;
}
}  // namespace

void *AppMemPoolMallocEx(HAppMemPool hMemPool, uint32_t dwSize, const char *szFile, uint32_t dwLine)
{
    void *pvBlock = nullptr;
    if (dwSize != 0) {
        pvBlock = hMemPool != nullptr ? nullptr : HeapMalloc(dwSize);
    }
    if (pvBlock == nullptr) {
        APP_LOG(APP_LOG_MEM, "[TMP] %s:%d: {%s:%d} {%p:%lu} NULL\n", __func__, __LINE__, Tag(szFile),
                static_cast<int>(dwLine), static_cast<void *>(hMemPool), static_cast<unsigned long>(dwSize));
        return nullptr;
    }
    TAppMemBlockHead *ptHead = static_cast<TAppMemBlockHead *>(pvBlock);
    ptHead->dwMagic = APP_MEM_MAGIC;
    ptHead->hMemPool = hMemPool;
    ptHead->dwSize = dwSize;
    void *pv = ptHead + 1;
    APP_LOG(APP_LOG_MEM, "[TMP] %s:%d: {%s:%d} {%p:%lu} %p\n", __func__, __LINE__, Tag(szFile),
            static_cast<int>(dwLine), static_cast<void *>(hMemPool), static_cast<unsigned long>(dwSize), pv);
    return pv;
}

void AppMemPoolFreeEx(void *pvMem, const char *szFile, uint32_t dwLine)
{
    APP_LOG(APP_LOG_MEM, "[TMP] %s:%d: {%s:%d} %p\n", __func__, __LINE__, Tag(szFile), static_cast<int>(dwLine),
            pvMem);
    if (pvMem == nullptr) {
        return;
    }
    TAppMemBlockHead *ptHead = HeadOf(pvMem);
    if (!IsOurs(ptHead)) {
        APP_LOG(APP_LOG_ALERT, "[AB] %s: %p is not create by AppMemPool or Data corruption.\n", __func__, pvMem);
        return;
    }
    ptHead->dwMagic = 0;  // a second release of the same block is then refused
    APP_LOG(APP_LOG_MEM, "[MEMDBG-2] %s: AppMemPool NULL free %p with size %lu\n", __func__, pvMem,
            static_cast<unsigned long>(ptHead->dwSize));
    free(ptHead);
}

void *AppMemPoolReallocEx(HAppMemPool hMemPool, void *pvMem, uint32_t dwNewSize, const char *szFile, uint32_t dwLine)
{
    if (pvMem == nullptr) {
        return AppMemPoolMallocEx(hMemPool, dwNewSize, szFile, dwLine);
    }
    TAppMemBlockHead *ptHead = HeadOf(pvMem);
    if (!IsOurs(ptHead)) {
        APP_LOG(APP_LOG_ALERT, "[AB] %s: %p is not create by AppMemPool or Data corruption.\n", __func__, pvMem);
        return nullptr;
    }
    if (dwNewSize <= ptHead->dwSize) {
        return pvMem;
    }
    void *pvNew = AppMemPoolMallocEx(hMemPool, dwNewSize, szFile, dwLine);
    if (pvNew == nullptr) {
        return nullptr;
    }
    memcpy(pvNew, pvMem, ptHead->dwSize);
    AppMemPoolFreeEx(pvMem, szFile, dwLine);
    return pvNew;
}
