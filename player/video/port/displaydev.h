/* The machine's display adapters, walked the way the codec choice expects:
 * one call per index until it answers 0. On Linux they come from the DRM
 * devices in sysfs; when RDX_DISPLAY_DEVICES_FILE names a file, its lines
 * "id|name|string|flags" (flags in hex) stand in for them. */
#ifndef RENDIX_VIDEO_PORT_DISPLAYDEV_H
#define RENDIX_VIDEO_PORT_DISPLAYDEV_H

#include <string>

#define RDX_DISPLAY_ATTACHED 0x1u
#define RDX_DISPLAY_PRIMARY 0x4u

struct TRdxDisplayDevice {
    std::string sDeviceID;     /* "PCI\VEN_xxxx&DEV_yyyy" */
    std::string sDeviceName;
    std::string sDeviceString; /* names the vendor */
    unsigned dwStateFlags;
};

/* 1 with the device at nIndex, 0 past the last one. */
int RdxEnumDisplayDevices(unsigned nIndex, TRdxDisplayDevice *pt);

#endif
