// The list of tasks that the platform started, so that shut-down can wait for them.
#include <stdlib.h>
#include <string.h>

#include "ulx/ulxbase.h"

// Keeps started tasks in a singly linked list whose links are guarded by a semaphore. TaskListInit
// has to come first, because the other calls take that semaphore. TaskListTake unlinks a node and
// passes it to the caller, who ends it with TaskNodeFree, which also closes the thread handle.
// TaskListFirst and TaskListNext return nodes that stay in the list.
BOOL TaskListInit(TUlxTaskList *pList)
{
    if (pList == nullptr) {
        return FALSE;
    }
    pList->pHead = nullptr;
    return UlxSemBCreate(&pList->hSem);
}

BOOL TaskListAdd(TUlxTaskList *pList, ULX_TASK_HANDLE hThread, u32 dwThreadId, const char *szName)
{
    // The strcpy below has no bound, so the name must be shorter than the limit to leave room for
    // its terminator.
    if (pList == nullptr || szName == nullptr || strlen(szName) >= ULX_TASK_NAME_LEN) {
        return FALSE;
    }
    TUlxTaskNode *pNode = static_cast<TUlxTaskNode *>(calloc(1, sizeof(TUlxTaskNode)));
    if (pNode == nullptr) {
        return FALSE;
    }
    pNode->dwThreadId = dwThreadId;
    pNode->hThread = hThread;
    strcpy(pNode->achName, szName);
    UlxSemTakeByTime(pList->hSem);
    pNode->pNext = pList->pHead;
    pList->pHead = pNode;
    UlxSemGive(pList->hSem);
    return TRUE;
}

TUlxTaskNode *TaskListFirst(TUlxTaskList *pList)
{
    if (pList == nullptr) {
        return nullptr;
    }
    UlxSemTakeByTime(pList->hSem);
    TUlxTaskNode *pNode = pList->pHead;
    UlxSemGive(pList->hSem);
    return pNode;
}

// The position is an id, not a pointer, so a walk can go on after the caller's node was freed. An
// id no longer listed gives null, just like the end of the list.
TUlxTaskNode *TaskListNext(TUlxTaskList *pList, u32 dwThreadId)
{
    if (pList == nullptr) {
        return nullptr;
    }
    TUlxTaskNode *pNext = nullptr;
    UlxSemTakeByTime(pList->hSem);
    for (TUlxTaskNode *p = pList->pHead; p != nullptr; p = p->pNext) {
        if (p->dwThreadId == dwThreadId) {
            pNext = p->pNext;
            break;
        }
    }
    UlxSemGive(pList->hSem);
    return pNext;
}

void TaskListRemove(TUlxTaskList *pList, u32 dwThreadId)
{
    // TaskListTake reads id 0 as "the first node, whatever its id", which would remove an
    // unrelated task here.
    if (dwThreadId != 0) {
        TaskNodeFree(TaskListTake(pList, dwThreadId));
    }
}

TUlxTaskNode *TaskListTake(TUlxTaskList *pList, u32 dwThreadId)
{
    if (pList == nullptr) {
        return nullptr;
    }
    TUlxTaskNode *pFound = nullptr;
    UlxSemTakeByTime(pList->hSem);
    // pp is the link leading to the current node, so unlinking the head needs no special case.
    for (TUlxTaskNode **pp = &pList->pHead; *pp != nullptr; pp = &(*pp)->pNext) {
        if (dwThreadId == 0 || (*pp)->dwThreadId == dwThreadId) {
            pFound = *pp;
            *pp = pFound->pNext;
            pFound->pNext = nullptr;
            break;
        }
    }
    UlxSemGive(pList->hSem);
    return pFound;
}

void TaskNodeFree(TUlxTaskNode *pNode)
{
    if (pNode != nullptr) {
        UlxOsThreadClose(pNode->hThread);
        free(pNode);
    }
}

void TaskListClear(TUlxTaskList *pList)
{
    if (pList == nullptr) {
        return;
    }
    UlxSemTakeByTime(pList->hSem);
    TUlxTaskNode *p = pList->pHead;
    pList->pHead = nullptr;
    UlxSemGive(pList->hSem);
    while (p != nullptr) {
        TUlxTaskNode *pNext = p->pNext;
        free(p);
        p = pNext;
    }
}

void TaskListDestroy(TUlxTaskList *pList)
{
    if (pList == nullptr) {
        return;
    }
    // Clearing takes the semaphore, so it has to come before the deletion.
    TaskListClear(pList);
    UlxSemDelete(pList->hSem);
    pList->hSem = nullptr;
}
