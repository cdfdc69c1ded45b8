// A login at the demo recorder through the SDK, filling the data manager as
// the client's login paths do.
#ifndef SCENARA_CLIENTLOGIN_H
#define SCENARA_CLIENTLOGIN_H

#include <stdint.h>

#include <string>
#include <vector>

#include "recsim_fixture.h"

// NET_Init with the client's character set, once per process.
void StartClientSdk();
// NET_Cleanup: the SDK's state thread must end before the process's exit
// takes down the SDK's session table.
void StopClientSdk();
// Capabilities, login, device information and composite channels, then the
// data manager's setters and OnLoginSuc. 0 and the handle, or the failing result.
int ClientLogin(uint16_t wPort, uint32_t *pdwHandle, const char *szUser = "admin", const char *szPwd = "Demo@1234");
// NET_Logout, then waits (at most nTimeoutMs) until the data manager has
// reported the session lost, so that a late notice cannot end the next
// session (the SDK gives the next login the same handle). True when it came.
bool ClientLogout(uint32_t dwHandle, int nTimeoutMs = 5000);
// Ends the data manager's session, if any, and waits until its notices
// stopped: the SDK may report the end more than once, and a late report
// would clear the next session (the same handle number comes again).
void DropClientSession();
// A state of nCount channels named "Camera <id>" (ids from 1).
nlohmann::json ChannelsState(int nCount);
// The recorder state that keeps its catalogue's recordings and live loops in
// one folder of the build tree, so that every suite's recorder makes them
// once per build (they are written whole and renamed into place).
nlohmann::json SharedMediaState();
// The [ChnIDStart, ChnIDEnd] ranges, or "ids:<NvrChnIDs>", of the logged channel-list requests.
std::vector<std::string> ChnListRequests(const CRecSim &tRec);

#endif
