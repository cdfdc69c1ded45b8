/* The start-up's single-instance rule. */
#ifndef SCENARA_INSTANCEGATE_H
#define SCENARA_INSTANCEGATE_H

class CSingleInstance;

/* -1 when this start goes on (alone, or a hidden instance was asked to give
 * way); otherwise the exit code of this start, after telling the user that a
 * visible client runs and bringing that one to the front. */
int CheckOtherInstance(CSingleInstance &instance, int nQuitWaitMs = 10000);

#endif
