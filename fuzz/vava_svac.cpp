// A video frame as a device sends it, to the picture-header parser, on a heap
// copy of its exact size so that the address checker sees a read past it.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "core/vava/vavapic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::vector<uint8_t> tFrame(pby, pby + n);
    TVavaPicInfo tInfo = {0, 0, 0};
    GetSvacInfo(tFrame.data(), static_cast<uint32_t>(tFrame.size()), &tInfo);
    return 0;
}
