// The input path's recording stages with the display operations' own: each
// call is kept as "Name(arg,...)" beside the other stages' names.
#ifndef RENDIX_CORE_PROXY_TESTS_DISPLAYSTAGES_H
#define RENDIX_CORE_PROXY_TESTS_DISPLAYSTAGES_H

#include <string>

#include "core/proxy/vxproxydisplaystages.h"
#include "inputstages.h"

// Stands in for the display stages in tests: each call is added to m_tCalls as text, and its
// result comes from m_tFail. Methods that report a value fill it from the members here, which a
// test can set beforehand, or from fixed numbers. All of them end in Rec, so a test can check
// order, arguments and error handling through the same two containers.
class CDisplayStages : public CInputStages, public IVXProxyDisplayStages {
public:
    std::map<int, int> m_tApHeld;  // play port -> what it holds
    // The two vertical sync values are kept apart, so a test can tell which of the two stages was
    // asked.
    int m_nVdVSync = 0;
    int m_nVpVSync = 0;
    // VdGetBufferState uses its type as the index, so types 0 to 3 are valid. The last entry also
    // answers VdGetReverseBuffered.
    uint32_t m_adwBufferState[4] = {11, 2200, 330, 4};
    VX_OSD_MODECONFIG m_tOsd = {};  // the last record the player got

    int VpSetColor(int, int nRegion, int nB, int nC, int nS, int nH) override
    {
        // The port is left out of the text, as in nearly all calls here: values 0, 1, 2, 3, 4 give
        // "VpSetColor(0,1,2,3,4)".
        return Rec("VpSetColor", {nRegion, nB, nC, nS, nH});
    }
    int VpSetDisplayRegion(int, int nRegion, const RDX_RECT *, RDX_HWND hWnd, int nShow) override
    {
        // The window handle is narrowed to int for the text, which suits small test handles; the
        // rectangle is not recorded.
        return Rec("VpSetDisplayRegion", {nRegion, static_cast<int>(hWnd), nShow});
    }
    int VpRefresh(int) override { return Rec("VpRefresh", {}); }
    int VpVerticalSyncEnable(int, int nValue) override { return Rec("VpVerticalSyncEnable", {nValue}); }
    int VpGetVerticalSync(int, int *pn) override
    {
        *pn = m_nVpVSync;
        // The value above is set before the result is known, so it is filled in even when the call
        // is told to fail.
        return Rec("VpGetVerticalSync", {});
    }
    int VpClearWindow(int, int nMode) override { return Rec("VpClearWindow", {nMode}); }
    int VpSetRotateAngle(int, int nAngle) override { return Rec("VpSetRotateAngle", {nAngle}); }
    int VpGetDrawMode(int, int *pn) override
    {
        *pn = 2;
        return Rec("VpGetDrawMode", {});
    }
    int VpSetDisplayBuf(int, int nCount) override { return Rec("VpSetDisplayBuf", {nCount}); }
    int VpGetDisplayBuf(int, int *pnCount, int *pnSurfaces) override
    {
        *pnCount = 3;
        *pnSurfaces = 5;
        return Rec("VpGetDisplayBuf", {});
    }
    int VpConfigRenderState(int, int nType, int nValue) override { return Rec("VpConfigRenderState", {nType, nValue}); }
    // Reads the display type through p, so p must not be null; the other FEC calls ignore their
    // pointers.
    int VpFECOpen(int, TFECParam *p, TFECPtzParam *) override { return Rec("VpFECOpen", {p->nDisplayType}); }
    int VpFECCallBack(int, PFVXVPFecCallBack, void *) override { return Rec("VpFECCallBack", {}); }
    int VpFECSetParam(int, TFECParam *, TFECPtzParam *) override { return Rec("VpFECSetParam", {}); }
    int VpFECGetParam(int, TFECParam *, TFECPtzParam *) override { return Rec("VpFECGetParam", {}); }
    int VpFECSnap(int, int nView, const char *) override { return Rec("VpFECSnap", {nView}); }
    int VpFECClose(int) override { return Rec("VpFECClose", {}); }
    int VpSetOsdParam(int, const VXVP_OSD_PARAM *, int bOn) override { return Rec("VpSetOsdParam", {bOn}); }
    int VpSetOsdParamEx(int, const VX_OSD_MODECONFIG *pt) override
    {
        // Copied by value, so a test can look at it after the caller's record is gone.
        m_tOsd = *pt;
        return Rec("VpSetOsdParamEx", {});
    }
    int VpGetOsdParam(int, const char *, RDX_HWND *phWnd, int *pnOn) override
    {
        *phWnd = 9;
        *pnOn = 1;
        return Rec("VpGetOsdParam", {});
    }

    int VdSetDecoderMode(int, int nMode) override { return Rec("VdSetDecoderMode", {nMode}); }
    int VdVerticalSyncEnable(int, int nValue) override { return Rec("VdVerticalSyncEnable", {nValue}); }
    int VdGetVerticalSync(int, int *pn) override
    {
        *pn = m_nVdVSync;
        return Rec("VdGetVerticalSync", {});
    }
    int VdSetBackBuffer(int, int nValue) override { return Rec("VdSetBackBuffer", {nValue}); }
    int VdSetModuConfig(int, const TVDModuConfig *, int nFlags, int nEnable) override
    {
        return Rec("VdSetModuConfig", {nFlags, nEnable});
    }
    int VdGetModuConfig(int, TVDModuConfig *, int *pnFlags) override
    {
        *pnFlags = 9;
        return Rec("VdGetModuConfig", {});
    }
    int VdSetModuRegion(int) override { return Rec("VdSetModuRegion", {}); }
    int VdGetBufferState(int, int nType, uint32_t *pdw) override
    {
        *pdw = m_adwBufferState[nType];
        return Rec("VdGetBufferState", {nType});
    }
    int VdGetReverseBuffered(int, uint32_t *pdw) override
    {
        *pdw = m_adwBufferState[3];
        return Rec("VdGetReverseBuffered", {});
    }
    int ApGetAudioBufferValue(int nPort, int *pn) override
    {
        *pn = m_tApHeld[nPort];
        // A port with no entry reads as 0, because the map adds it on access. Here the port is
        // part of the text.
        return Rec("ApGetAudioBufferValue", {nPort});
    }

private:
    int Rec(const char *szName, std::initializer_list<int> tArgs)
    {
        std::string s = std::string(szName) + "(";
        for (int n : tArgs) {
            // No comma follows the opening bracket, so an empty list gives "Name()" and the values
            // 1 and -2 give "Name(1,-2)".
            s += (s.back() == '(' ? "" : ",") + std::to_string(n);
        }
        s += ")";
        // Recorded before the result is looked up, so a call that is told to fail appears in the
        // list too.
        m_tCalls.push_back(s);
        // The key is the bare name without arguments, so an entry applies to every call of that
        // name until it is removed.
        auto it = m_tFail.find(szName);
        return it == m_tFail.end() ? 0 : it->second;
    }
};

#endif
