#!/usr/bin/python3
"""Builds the client's icon font: one outline glyph at each code point of
iconfontglyphs.h, drawn from the shapes below.

usage: make_iconfont.py GLYPH_HEADER OUTPUT_TTF
"""
import math
import re
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

EM = 1024
ASCENT = 896
DESCENT = -128
# Icons fill a square centred on the middle of the line.
CX, CY = 512, 384


def area(pts):
    return sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1])) / 2


def oriented(pts, outer=True):
    """TrueType fills clockwise contours; counter-clockwise ones cut holes."""
    clockwise = area(pts) < 0
    return pts if clockwise == outer else list(reversed(pts))


def rect(x0, y0, x1, y1, outer=True):
    return [oriented([(x0, y0), (x0, y1), (x1, y1), (x1, y0)], outer)]


def ellipse(cx, cy, rx, ry, outer=True, n=64):
    pts = [(cx + rx * math.cos(2 * math.pi * i / n), cy + ry * math.sin(2 * math.pi * i / n)) for i in range(n)]
    return [oriented(pts, outer)]


def circle(cx, cy, r, outer=True):
    return ellipse(cx, cy, r, r, outer)


def ring(cx, cy, r_out, r_in):
    return circle(cx, cy, r_out) + circle(cx, cy, r_in, outer=False)


def arc_band(cx, cy, r_out, r_in, a0, a1, n=48):
    """A ring from angle a0 to a1 (degrees, counter-clockwise)."""
    angles = [math.radians(a0 + (a1 - a0) * i / n) for i in range(n + 1)]
    outer = [(cx + r_out * math.cos(a), cy + r_out * math.sin(a)) for a in angles]
    inner = [(cx + r_in * math.cos(a), cy + r_in * math.sin(a)) for a in reversed(angles)]
    return [oriented(outer + inner)]


def frame(x0, y0, x1, y1, t):
    return rect(x0, y0, x1, y1) + rect(x0 + t, y0 + t, x1 - t, y1 - t, outer=False)


def bar(x0, y0, x1, y1, w):
    """A stroke of width w from (x0, y0) to (x1, y1)."""
    dx, dy = x1 - x0, y1 - y0
    length = math.hypot(dx, dy)
    nx, ny = -dy / length * w / 2, dx / length * w / 2
    return [oriented([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)])]


def polygon(*pts):
    return [oriented(list(pts))]


def chevron(direction):
    w = 110
    if direction == "down":
        return bar(232, 544, 512, 264, w) + bar(512, 264, 792, 544, w)
    if direction == "up":
        return bar(232, 224, 512, 504, w) + bar(512, 504, 792, 224, w)
    if direction == "left":
        return bar(652, 104, 372, 384, w) + bar(372, 384, 652, 664, w)
    return bar(372, 104, 652, 384, w) + bar(652, 384, 372, 664, w)


def double_chevron(direction):
    """Two narrow chevrons side by side (year steps, pane collapse)."""
    w, sign = 90, (1 if direction == "right" else -1)
    tip = []
    for x in (352, 612):
        back, point = (x - 120, x + 120) if sign > 0 else (x + 120, x - 120)
        tip += bar(back, 144, point, 384, w) + bar(point, 384, back, 624, w)
    return tip


def caret(direction):
    """A solid triangle pointing sideways."""
    if direction == "left":
        return polygon((312, 384), (672, 104), (672, 664))
    return polygon((712, 384), (352, 664), (352, 104))


def eye():
    return ellipse(CX, CY, 440, 260) + ellipse(CX, CY, 360, 190, outer=False) + circle(CX, CY, 120)


def gear():
    teeth = []
    for i in range(8):
        a = 2 * math.pi * i / 8
        teeth += bar(CX + 250 * math.cos(a), CY + 250 * math.sin(a), CX + 430 * math.cos(a), CY + 430 * math.sin(a), 130)
    return teeth + ring(CX, CY, 330, 150)


def diagonal(dx, dy):
    """A corner mark pointing to (dx, dy), each -1 or 1 (the pad's diagonal moves)."""
    tx, ty = CX + dx * 300, CY + dy * 300
    return bar(tx, ty, tx - dx * 360, ty, 110) + bar(tx, ty, tx, ty - dy * 360, 110) + \
        bar(tx, ty, CX - dx * 200, CY - dy * 200, 90)


def plus(cx, cy, r, w):
    return bar(cx - r, cy, cx + r, cy, w) + bar(cx, cy - r, cx, cy + r, w)


def minus(cx, cy, r, w):
    return bar(cx - r, cy, cx + r, cy, w)


def lens(sign):
    """A lens ring with a plus or minus in it (focus, zoom)."""
    return ring(CX, CY, 440, 370) + (plus(CX, CY, 220, 90) if sign > 0 else minus(CX, CY, 220, 90))


def iris(sign):
    """An aperture: a ring with spokes, and a small plus or minus above it."""
    spokes = []
    for i in range(6):
        a = 2 * math.pi * i / 6
        spokes += bar(CX + 120 * math.cos(a), CY + 120 * math.sin(a), CX + 330 * math.cos(a + 0.7),
                      CY + 330 * math.sin(a + 0.7), 60)
    return ring(CX, CY, 400, 330) + spokes + (plus(840, 760, 100, 60) if sign > 0 else minus(840, 760, 100, 60))


def bulb(lit):
    shape = circle(CX, 484, 260) + rect(412, 104, 612, 244) + rect(432, 24, 592, 84)
    if lit:
        for i in range(5):
            a = math.radians(20 + 35 * i)
            shape += bar(CX + 320 * math.cos(a), 484 + 320 * math.sin(a), CX + 420 * math.cos(a),
                         484 + 420 * math.sin(a), 50)
        return shape
    return shape + bar(152, 24, 872, 824, 70)


def wiper(on):
    shape = arc_band(CX, 64, 460, 400, 20, 160) + bar(CX, 64, 312, 600, 70) + circle(CX, 64, 70)
    return shape if on else shape + bar(152, 24, 872, 744, 70)


def layout_icon(n, cells):
    """Cells (row, column, row span, column span) of an n x n grid, row 0 on top."""
    x0, y0, step = 112, -16, 800 / n
    gap = max(20, step * 0.14)
    out = []
    for r, c, rs, cs in cells:
        out += rect(x0 + c * step + gap / 2, y0 + (n - r - rs) * step + gap / 2,
                    x0 + (c + cs) * step - gap / 2, y0 + (n - r) * step - gap / 2)
    return out


def square_layout(n):
    return layout_icon(n, [(r, c, 1, 1) for r in range(n) for c in range(n)])


SHAPES = {
    # live view: a video camera
    "Preview": lambda: rect(96, 184, 680, 584) + polygon((700, 384), (928, 204), (928, 564)),
    # playback: a play mark in a ring
    "Playback": lambda: ring(CX, CY, 440, 370) + polygon((400, 164), (400, 604), (720, 384)),
    "WebConfig": gear,
    # local settings: three sliders
    "LocalConfig": lambda: (bar(96, 664, 928, 664, 70) + rect(280, 584, 440, 744)
                            + bar(96, 384, 928, 384, 70) + rect(600, 304, 760, 464)
                            + bar(96, 104, 928, 104, 70) + rect(360, 24, 520, 184)),
    "Minimize": lambda: rect(232, 350, 792, 418),
    "Maximize": lambda: frame(232, 104, 792, 664, 64),
    "Restore": lambda: frame(232, 104, 672, 544, 64) + frame(352, 224, 792, 664, 64),
    "Close": lambda: bar(252, 124, 772, 644, 76) + bar(252, 644, 772, 124, 76),
    # live-view toolbar
    "ToolFullScreen": lambda: (polygon((96, 744), (376, 744), (96, 464)) + polygon((928, 744), (648, 744), (928, 464))
                               + polygon((96, 24), (376, 24), (96, 304)) + polygon((928, 24), (648, 24), (928, 304))),
    # page steps: a caret against a bar, so they differ from the plain carets
    "ToolPagePrev": lambda: rect(212, 104, 272, 664) + caret("left"),
    "ToolPageNext": lambda: caret("right") + rect(752, 104, 812, 664),
    # broadcast: a horn with sound arcs
    "ToolBroadcast": lambda: (polygon((96, 284), (96, 484), (256, 484), (496, 704), (496, 64), (256, 284))
                              + arc_band(496, 384, 300, 240, -50, 50) + arc_band(496, 384, 440, 380, -50, 50)),
    "ToolAiMode": lambda: frame(152, 24, 872, 744, 70) + rect(352, 224, 672, 544),
    # snapshot: a camera body with a lens
    "ToolSnapshot": lambda: rect(96, 104, 928, 604) + rect(352, 604, 672, 704) + circle(CX, 354, 180, outer=False)
    + circle(CX, 354, 110),
    "ToolLocalRecord": lambda: ring(CX, CY, 440, 370) + circle(CX, CY, 220),
    "ToolVolume": lambda: (polygon((96, 264), (96, 504), (276, 504), (516, 724), (516, 44), (276, 264))
                           + arc_band(516, 384, 280, 210, -50, 50) + arc_band(516, 384, 420, 350, -50, 50)),
    "ToolVolumeOff": lambda: (polygon((96, 264), (96, 504), (276, 504), (516, 724), (516, 44), (276, 264))
                              + bar(616, 244, 896, 524, 70) + bar(616, 524, 896, 244, 70)),
    # talk: a microphone on its stand
    "ToolCall": lambda: (rect(402, 344, 622, 804) + arc_band(CX, 384, 300, 230, 180, 360)
                         + bar(CX, 84, CX, -16, 70) + rect(332, -56, 692, 14)),
    "ToolStreamInfo": lambda: rect(152, 24, 292, 344) + rect(442, 24, 582, 584) + rect(732, 24, 872, 744),
    # PTZ: a dome on a bracket
    "ToolPtz": lambda: arc_band(CX, 384, 360, 0.01, 180, 360) + rect(152, 384, 872, 464) + rect(462, 464, 562, 744),
    "ToolPausePlay": lambda: rect(232, 24, 422, 744) + rect(602, 24, 792, 744),
    "ToolSpeaker": lambda: (polygon((96, 264), (96, 504), (276, 504), (516, 724), (516, 44), (276, 264))
                            + arc_band(516, 384, 340, 270, -50, 50)),
    "ToolSpeakerMuted": lambda: (polygon((96, 264), (96, 504), (276, 504), (516, 724), (516, 44), (276, 264))
                                 + bar(616, 244, 896, 524, 70) + bar(616, 524, 896, 244, 70)
                                 + rect(96, 24, 928, 64)),
    "PwdShown": eye,
    "PwdHidden": lambda: eye() + bar(192, 24, 832, 744, 80),
    "ArrowDown": lambda: chevron("down"),
    "ArrowLeft": lambda: chevron("left"),
    "ArrowRight": lambda: chevron("right"),
    "DoubleArrowLeft": lambda: double_chevron("left"),
    "DoubleArrowRight": lambda: double_chevron("right"),
    "CaretLeft": lambda: caret("left"),
    "CaretRight": lambda: caret("right"),
    "ArrowUp": lambda: chevron("up"),
    # user: head and shoulders
    "User": lambda: circle(CX, 604, 200) + polygon((152, -56), (872, -56), (792, 240), (232, 240)),
    # log out: a power mark
    "Logout": lambda: arc_band(CX, 344, 400, 320, 120, 420) + bar(512, 384, 512, 864, 90),
    # update: an arrow up onto a tray
    "Update": lambda: polygon((512, 824), (792, 504), (612, 504), (612, 184), (412, 184), (412, 504), (232, 504))
    + rect(152, -56, 872, 44),
    # about: an "i" in a ring
    "About": lambda: ring(CX, CY, 440, 370) + circle(CX, 594, 60) + rect(462, 134, 562, 484),
    "MoveLeftUp": lambda: diagonal(-1, 1),
    "MoveRightUp": lambda: diagonal(1, 1),
    "MoveLeftDown": lambda: diagonal(-1, -1),
    "MoveRightDown": lambda: diagonal(1, -1),
    # reset: a ring round a dot
    "PtzReset": lambda: ring(CX, CY, 400, 320) + circle(CX, CY, 140),
    "FocusFar": lambda: lens(1),
    "FocusNear": lambda: lens(-1),
    "IrisPlus": lambda: iris(1),
    "IrisMinus": lambda: iris(-1),
    # auto: a capital A
    "AutoMode": lambda: bar(232, 24, 512, 744, 100) + bar(512, 744, 792, 24, 100) + rect(352, 264, 672, 344),
    # zoom: a magnifier with a plus or minus
    "ZoomTele": lambda: ring(432, 464, 320, 250) + bar(660, 236, 900, -4, 110) + plus(432, 464, 150, 70),
    "ZoomWide": lambda: ring(432, 464, 320, 250) + bar(660, 236, 900, -4, 110) + minus(432, 464, 150, 70),
    "LightOpen": lambda: bulb(True),
    "LightClose": lambda: bulb(False),
    "WiperOpen": lambda: wiper(True),
    "WiperClose": lambda: wiper(False),
    # call a preset: a play mark
    "PresetCall": lambda: polygon((272, 64), (272, 704), (800, 384)),
    # save: a floppy outline
    "PresetSave": lambda: frame(152, 24, 872, 744, 70) + rect(312, 504, 712, 744) + rect(312, 24, 712, 264),
    # delete: a cross in a ring
    "PresetDelete": lambda: ring(CX, CY, 440, 370) + bar(332, 204, 692, 564, 80) + bar(332, 564, 692, 204, 80),
    # stop: a square
    "CruiseStop": lambda: rect(232, 104, 792, 664),
    # channel list: three rows, each a dot and a line
    "ChnList": lambda: sum((circle(176, y, 56) + rect(296, y - 40, 904, y + 40) for y in (104, 384, 664)), []),
    # channel groups: a folder
    "ChnGroup": lambda: polygon((96, 64), (928, 64), (928, 584), (472, 584), (392, 664), (96, 664)),
    # criteria search: a funnel
    "CondSearch": lambda: polygon((96, 744), (928, 744), (592, 384), (592, 24), (432, 104), (432, 384)),
    # sub-periods: four stacked bars of different lengths
    "SegPlayback": lambda: rect(96, 604, 928, 704) + rect(96, 424, 672, 524) + rect(96, 244, 800, 344)
    + rect(96, 64, 544, 164),
    # date: a calendar sheet with two rings on top
    "DateSel": lambda: frame(128, 24, 896, 664, 70) + rect(272, 664, 352, 784)
    + rect(672, 664, 752, 784) + rect(272, 344, 392, 444) + rect(452, 344, 572, 444) + rect(632, 344, 752, 444),
    # streams: a ring with one, two or three bars
    "MainStream": lambda: ring(CX, CY, 440, 370) + rect(472, 164, 552, 604),
    "SecondStream": lambda: ring(CX, CY, 440, 370) + rect(402, 164, 472, 604) + rect(552, 164, 622, 604),
    "ThirdStream": lambda: ring(CX, CY, 440, 370) + rect(352, 164, 412, 604) + rect(482, 164, 542, 604)
    + rect(612, 164, 672, 604),
    # the live grid's layouts, drawn as their cells
    "FrameStyle1": lambda: square_layout(1),
    # one picture with a small one in its bottom-right corner
    "FrameStylePip": lambda: frame(112, -16, 912, 784, 56) + rect(520, 40, 856, 292),
    "FrameStyle3H": lambda: layout_icon(3, [(0, 0, 1, 3), (1, 0, 1, 3), (2, 1, 1, 1)]),
    "FrameStyle4": lambda: square_layout(2),
    "FrameStyle6": lambda: layout_icon(3, [(0, 0, 2, 2), (0, 2, 1, 1), (1, 2, 1, 1), (2, 0, 1, 1), (2, 1, 1, 1),
                                           (2, 2, 1, 1)]),
    "FrameStyle8": lambda: layout_icon(4, [(0, 0, 3, 3)] + [(r, 3, 1, 1) for r in range(3)]
                                       + [(3, c, 1, 1) for c in range(4)]),
    "FrameStyle9": lambda: square_layout(3),
    "FrameStyle16": lambda: square_layout(4),
    "FrameStyle25": lambda: square_layout(5),
    "FrameStyle36": lambda: square_layout(6),
    "FrameStyle49": lambda: square_layout(7),
    "FrameStyle64": lambda: square_layout(8),
    # alarm detail: a page with three lines
    "AlarmDetail": lambda: frame(192, 24, 832, 744, 70) + rect(312, 544, 712, 604) + rect(312, 364, 712, 424)
    + rect(312, 184, 592, 244),
    # playback toolbar
    "PbPrevEvent": lambda: rect(192, 104, 272, 664) + polygon((832, 104), (832, 664), (352, 384)),
    "PbNextEvent": lambda: polygon((192, 104), (192, 664), (672, 384)) + rect(752, 104, 832, 664),
    "PbJumpBack": lambda: polygon((512, 104), (512, 664), (112, 384)) + polygon((912, 104), (912, 664), (512, 384)),
    "PbJumpFront": lambda: polygon((112, 104), (112, 664), (512, 384)) + polygon((512, 104), (512, 664), (912, 384)),
    # slow and fast: a play mark with a dash behind it
    "PbSlow": lambda: polygon((752, 104), (752, 664), (352, 384)) + rect(152, 344, 272, 424),
    "PbFast": lambda: polygon((272, 104), (272, 664), (672, 384)) + rect(752, 344, 872, 424),
    "PbReverse": lambda: polygon((752, 64), (752, 704), (224, 384)),
    "PbStart": lambda: polygon((312, 104), (312, 664), (752, 384)),
    "PbPause": lambda: rect(272, 64, 432, 704) + rect(592, 64, 752, 704),
    "PbSingleFrame": lambda: frame(152, 24, 872, 744, 60) + polygon((392, 204), (392, 564), (672, 384)),
    "PbABLoop": lambda: ring(CX, CY, 440, 370) + bar(312, 164, 512, 604, 80) + bar(512, 604, 712, 164, 80),
    # sync: two pictures side by side; async: the two out of step
    "PbSync": lambda: frame(96, 184, 480, 584, 60) + frame(544, 184, 928, 584, 60),
    "PbAsync": lambda: frame(96, 304, 480, 704, 60) + frame(544, 64, 928, 464, 60),
    "PbSeg": lambda: rect(96, 284, 336, 484) + rect(392, 284, 632, 484) + rect(688, 284, 928, 484),
    # local recording: a film camera
    "PbClip": lambda: frame(96, 164, 712, 604, 60) + polygon((752, 384), (928, 584), (928, 184)),
    "PbLock": lambda: rect(232, 24, 792, 464) + arc_band(CX, 464, 240, 170, 0, 180),
    "PbTag": lambda: polygon((96, 384), (352, 704), (928, 704), (928, 64), (352, 64)) + circle(432, 384, 70, outer=False),
    "PbDigitalZoom": lambda: frame(96, 24, 928, 744, 60) + plus(CX, CY, 220, 70),
    # download: an arrow down onto a tray
    "PbDownload": lambda: polygon((512, 184), (792, 504), (612, 504), (612, 824), (412, 824), (412, 504), (232, 504))
    + rect(152, -56, 872, 44),
    "PbScaleUp": lambda: plus(CX, CY, 360, 90),
    "PbScaleDown": lambda: minus(CX, CY, 360, 90),
}


def draw(contours):
    pen = TTGlyphPen(None)
    for contour in contours:
        pen.moveTo(tuple(round(v) for v in contour[0]))
        for pt in contour[1:]:
            pen.lineTo(tuple(round(v) for v in pt))
        pen.closePath()
    return pen.glyph()


def main():
    header, output = sys.argv[1], sys.argv[2]
    with open(header, encoding="utf-8") as f:
        table = [(name, int(code, 16)) for name, code in re.findall(r"X\((\w+),\s*(0x[0-9A-Fa-f]+)\)", f.read())]
    missing = [name for name, _ in table if name not in SHAPES]
    if not table or missing:
        sys.exit(f"make_iconfont: no shape for {missing}" if missing else "make_iconfont: empty glyph table")

    glyphs = {".notdef": draw(frame(128, 0, 896, 768, 64))}
    cmap = {}
    for name, code in table:
        glyphs[name] = draw(SHAPES[name]())
        cmap[code] = name
    order = list(glyphs)

    fb = FontBuilder(EM, isTTF=True)
    fb.updateHead(created=0, modified=0)  # the same bytes on every build
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    glyf = fb.font["glyf"]
    fb.setupHorizontalMetrics({n: (EM, getattr(glyf[n], "xMin", 0)) for n in order})
    fb.setupHorizontalHeader(ascent=ASCENT, descent=DESCENT)
    fb.setupNameTable({"familyName": "scenara", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=DESCENT, usWinAscent=ASCENT, usWinDescent=-DESCENT)
    fb.setupPost()
    fb.save(output)


if __name__ == "__main__":
    main()
