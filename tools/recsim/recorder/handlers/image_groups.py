"""The image-setting groups beyond the exposure ones: their default sections (see image.py for the form)."""

SCENE_OPT = "standard,court,dynamic,user_save,user_load,user_del,vehicle,speed_20_30,blc,face"


def week(index, *times):
    return ["Week", {"index": index}, [["Time", {}, [["Enable", {}, enable], ["StartTime", {}, start],
                                                      ["EndTime", {}, end], ["DynamicMode", {}, mode]]]
                                       for enable, start, end, mode in times]]


def ranged(name, value, low, high):
    return [name, {"min": low, "max": high}, value]


def times(start, end):
    return [["StartTime", {}, start], ["EndTime", {}, end]]


# Set elements that a group writes under another name than it answers with.
SET_NAMES = {"Ldc": {"Radio1": "Ratio1", "Radio2": "Ratio2"}}

MORE_CAP = ["ImageEnhance", "Stablizer", "CombinHdr", "DoubleLensMode", "ExpAllAuto", "ProExposure", "SceneMode",
            "Focus", "WhiteBalance", "DayNightSwitch", "Denoise2D", "Denoise3D", "DynamicRegulate",
            "FlipAndPlayBack", "Infrared", "Laser", "Ldc", "Demist"]


def sup(name, opt, value, support="true"):
    return [name, {"support": support, "opt": opt}, value]


def supranged(name, value, low, high, support="true"):
    return [name, {"support": support, "min": low, "max": high}, value]

MORE_GROUPS = {
    "SceneMode": [
        ["Mode", {"opt": SCENE_OPT}, "standard"],
        ["CustomList", {"listmax": "8", "num": "2"}, [
            ["Custom", {}, [["Index", {}, "1"], ["Name", {}, "夜间场景"]]],
            ["Custom", {}, [["Index", {}, "2"], ["Name", {}, "gate"]]],
        ]],
        ["Dynamic", {}, [
            ["Type", {"opt": "daynight,timelist"}, "timelist"],
            ["Daynight", {}, [["DayMode", {}, "standard"], ["NightMode", {}, "gate"]]],
            ["Timelist", {"num": "2"}, [
                week("1", ("true", "08:00:00", "18:00:00", "vehicle"), ("false", "18:00:00", "23:59:59", "blc")),
                week("2", ("true", "00:00:00", "23:59:59", "standard")),
            ]],
        ]],
    ],
    "ImageEnhance": [["Mode", {"opt": "close,adaptive,dehaze,wdr,dehaze_optics"}, "adaptive"],
                     ["DigDynRgLevel", {}, "50"], ["AdapGammaLevel", {}, "40"], ["DefogLevel", {}, "30"]],
    "Stablizer": [["Mode", {"opt": "close,open"}, "close"], ["StablLevel", {}, "10"]],
    "CombinHdr": [["Mode", {"opt": "close,mode1,mode2"}, "mode1"], ["CombinHdrLevel", {}, "3"]],
    "DoubleLensMode": [["Mode", {"opt": "close,open"}, "open"]],
    "ExpAllAuto": [["Mode", {"opt": "close,open"}, "close"]],
    "ProExposure": [["Mode", {"opt": "close,open"}, "open"], ["ExposureLevel", {}, "60"],
                    ["ExposureSpeed", {}, "5"],
                    ["ExposureWindow", {}, [["X", {}, "0"], ["Y", {}, "0"], ["W", {}, "1920"], ["H", {}, "1080"]]]],
    "Focus": [["Mode", {"opt": "manual,continu_auto,single_auto"}, "continu_auto"],
              ["FocusMin", {"opt": "30cm,1m,2m,5m,10m"}, "1m"],
              ["FocusRoiArea", {"support": "true", "opt": "centre,down_part,customized"}, "centre"],
              ["FocusRoi", {}, [["X", {}, "0"], ["Y", {}, "0"], ["W", {}, "100"], ["H", {}, "100"]]]],
    "WhiteBalance": [["Mode", {"opt": "manual,auto1,auto2,sunlight,shadow"}, "auto1"], ["WBalanceRed", {}, "50"],
                     ["WBalanceBlue", {}, "50"]],
    "DayNightSwitch": [
        ["Mode", {"opt": "day,night,auto_gain,time"}, "auto_gain"],
        ["Trigger", {"opt": "day,night"}, "day"],
        ranged("SensLevel", "5", "0", "10"), ranged("GainThreshold", "40", "0", "100"),
        ranged("DelayTime", "5", "3", "120"), ranged("LightSens", "50", "0", "100"),
        ranged("LightThr", "20", "0", "100"),
        ["fixedtime", {"_replace": "1", "num": "2"}, [
            ["weekday", {"index": "0", "enable": "true"}, times("18:00:00", "06:00:00")],
            ["weekday", {"index": "1", "enable": "false"}, times("19:00:00", "07:00:00")],
        ]],
    ],
    "Denoise2D": [["Mode2D", {"opt": "close,open"}, "open"], ["Level2D", {}, "50"]],
    "Denoise3D": [["Mode3D", {"opt": "close,open,auto"}, "auto"], ["Level3D", {}, "40"]],
    "DynamicRegulate": [["Mode", {"opt": "close,auto,slc,region,wdr"}, "close"], ["BlcLevel", {}, "10"],
                        ["SlcLevel", {}, "20"], ["WdrLevel", {}, "30"], ["SmartIrLevel", {}, "40"],
                        ["BlcRegionType", {}, "center"],
                        ["BlcRegion", {}, [["X", {}, "1"], ["Y", {}, "2"], ["W", {}, "3"], ["H", {}, "4"]]]],
    "FlipAndPlayBack": [sup("FlipMode", "auto,manual", "auto"), sup("MirrorMode", "close,up_down,left_right", "close"),
                        sup("RotateMode", "non,right,left", "non", "false"),
                        sup("PlayBackMode", "close,cvbs_pal,hdmi", "close")],
    # the lamp levels as far and near (a Set of one level would add a "Level" without its range)
    "Infrared": [["InfaredMode", {"opt": "open,more_near,far,close,manual"}, "open"],
                 ["InfaredLevel", {}, ""],
                 ["FarAndNearLevel", {}, [ranged("Far", "60", "0", "100"), ranged("Near", "40", "0", "100")]]],
    "Laser": [["Switch", {"opt": "close,open,auto"}, "close"], ranged("Intensity", "50", "1", "100"),
              ["Mode", {"opt": "default,small,large"}, "default"], sup("CentradMode", "auto,manual", "auto"),
              supranged("CentradModeSpeed", "5", "1", "10")],
    "Ldc": [["Switch", {"opt": "close,open"}, "close"], supranged("Ratio1", "10", "0", "100"),
            supranged("Ratio2", "20", "0", "100"), supranged("SharpLevel", "30", "0", "100", "false")],
    "Demist": [["Mode", {"opt": "auto,close,enable"}, "auto"], ranged("Time", "30", "5", "60")],
}
