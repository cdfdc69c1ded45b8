#include "video/frc/vpfrc.h"

int VP_Frc_Process(int, __tVXFrameInfo *, uint8_t *, int, uint8_t *, int, uint8_t *, int, uint8_t *, int)
{
    return 44;
}
