"""The image-setting groups beyond the exposure ones: their default sections (see image.py for the form)."""

SCENE_OPT = "standard,court,dynamic,user_save,user_load,user_del,vehicle,speed_20_30,blc,face"


def week(index, *times):
    return ["Week", {"index": index}, [["Time", {}, [["Enable", {}, enable], ["StartTime", {}, start],
                                                      ["EndTime", {}, end], ["DynamicMode", {}, mode]]]
                                       for enable, start, end, mode in times]]


MORE_CAP = ["ImageEnhance", "Stablizer", "CombinHdr", "DoubleLensMode", "ExpAllAuto", "ProExposure", "SceneMode"]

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
}
