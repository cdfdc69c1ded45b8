// A client process for the port-manager tests: attaches the shared tables
// (under the tag given), says "ready", waits for a line on its input, takes
// the blocks asked for and prints each.
#include <stdio.h>
#include <stdlib.h>

#include "portmanager.h"
#include "portshm.h"

int main(int argc, char *argv[])
{
    if (argc != 3) {
        fprintf(stderr, "usage: portmanager_peer TAG COUNT\n");
        return 2;
    }
    CPortShm::SetNameTagForTest(argv[1]);
    CPortManager tManager;
    tManager.Init(1);
    printf("ready\n");
    fflush(stdout);
    char achLine[16];
    if (fgets(achLine, sizeof(achLine), stdin) == nullptr) {
        return 1;
    }
    for (int i = 0; i < atoi(argv[2]); i++) {
        printf("%u\n", tManager.GetFreePort4(60000));
        fflush(stdout);
    }
    tManager.Stop();
    return 0;
}
