/* Engine state shared by the spine's files (not for the rest of the engine). */
#ifndef RENDIX_CORE_API_RDXSTATE_H
#define RENDIX_CORE_API_RDXSTATE_H

#include <mutex>

/* Guards the start-up count, the port table and the stored log configuration;
 * taken before any port lock. */
std::recursive_mutex &RdxEngineLock(void);
int RdxStartupCountLocked(void);
int RdxPortCountLocked(void);
/* The last clean-up: every slot's lock goes. */
void RdxDeletePortLocksLocked(void);

#endif
