// List operations that move an existing node between lists without
// freeing or allocating it (the memory pool moves blocks this way).
#ifndef NETSDK_CORE_BASE_APPLISTINT_H
#define NETSDK_CORE_BASE_APPLISTINT_H

#include "applist.h"

void AppDoubleListUnlinkNode(HAppDoubleList hList, TAppDoubleNode *ptNode);
void AppDoubleListAppendNode(HAppDoubleList hList, TAppDoubleNode *ptNode);

#endif
