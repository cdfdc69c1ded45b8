#!/usr/bin/env python3
"""Reference colours of the renderer's colour adjustment, written from the
formulas alone with numpy (independent of the renderer's code).

    colour_reference.py BRIGHT CONTRAST SATURATION HUE yuv|rgb A,B,C [A,B,C ...]

Each sample is Y,U,V (yuv) or R,G,B (rgb) in 0..255. Prints one line of
R G B (0..255, floats) per sample."""
import sys

import numpy as np


def rotation(axis, degrees):
    """A rotation in the row-vector convention (v' = v @ M)."""
    a = np.float64(degrees) * 0.017453292
    c, s = np.cos(a), np.sin(a)
    m = np.identity(4)
    i, j = {"x": (1, 2), "y": (2, 0), "z": (0, 1)}[axis]
    m[i, i], m[i, j], m[j, i], m[j, j] = c, s, -s, c
    return m


def colour_matrix(saturation, hue):
    s = saturation / 64.0
    t = 1.0 - s
    lum = np.array([0.3086, 0.6094, 0.0820]) * t
    sat = np.identity(4)
    sat[:3, :3] = np.repeat(lum[:, None], 3, axis=1) + np.identity(3) * s
    pre = np.identity(4) @ rotation("x", 45) @ rotation("y", -35)
    post = np.identity(4) @ rotation("y", 35) @ rotation("x", -45)
    turn = rotation("z", (64 - hue) * 180.0 / 64.0)
    return sat @ pre @ turn @ post


def adjust(yuv, bright, contrast, matrix):
    y, u, v = yuv
    k = contrast / 64.0 if contrast <= 64 else 1.0 + (contrast - 64) / 160.0
    Y, U, V = k * y, k * u, k * v
    Y2, U2, V2 = Y, U, V
    if bright != 64:
        if bright < 64:
            g, o, h = bright / 64.0, 30.0 * (1 - bright / 64.0) / 255.0, 1.0
        else:
            g, o, h = 2 - bright / 64.0, bright / 64.0 - 1, 0.7
        Y2 = Y * g + o
        if Y > 0.05:
            U2 = Y2 * g * h * U / Y
            V2 = Y2 * g * h * V / Y
    Y2 = np.clip(Y2, 0, 1)
    U2 = np.clip(U2, -0.436, 0.436)
    V2 = np.clip(V2, -0.615, 0.615)
    rgb = np.array([Y2 + 1.13983 * V2, Y2 - 0.39465 * U2 - 0.5806 * V2, Y2 + 2.03211 * U2, 0.0])
    return np.clip((rgb @ matrix)[:3], 0, 1)


def main(argv):
    bright, contrast, saturation, hue = (int(a) for a in argv[1:5])
    kind = argv[5]
    matrix = colour_matrix(saturation, hue)
    for sample in argv[6:]:
        a, b, c = (int(x) / 255.0 for x in sample.split(","))
        if kind == "yuv":
            yuv = (a, b - 0.5, c - 0.5)
        else:
            rgb = np.array([a, b, c])
            yuv = (rgb @ [0.299, 0.587, 0.114], rgb @ [-0.147, -0.289, 0.436], rgb @ [0.615, -0.515, -0.1])
        out = adjust(yuv, bright, contrast, matrix) * 255.0
        print("%.3f %.3f %.3f" % tuple(out))


if __name__ == "__main__":
    main(sys.argv)
