#!/usr/bin/python3
"""Independent reference renderer of the kit's fractal pictures, for byte-exact comparison.

Reads a JSON file of cases, writes a JSON file with one list of pixels per case (rows from the bottom,
columns from the left; -1 for a pixel that is not drawn, else red | green << 8 | blue << 16).

Arithmetic as the renderer defines it: the plane, the iterate, the measure, the shaped value and the
rainbow memories are float32 and every operation on them is a float32 operation (numpy float32
arrays and scalars); square roots, logarithms, absolute values, powers, minima and maxima are taken in
float64 and stored as float32. Logarithms and powers go through Python's math module (the C
library's), never a vectorised numpy kernel, whose last bit may differ.

Case fields: w, h (pixels), params (22 elements, already valid; null for none), line and background
(RGB values), table (list of [r, g, b]). Only the pixel order 0 (rows bottom-up) is followed.
"""
import json
import math
import sys

import numpy as np

F = np.float32
D = np.float64


def whole(v):
    """To the nearest whole number, halves away from zero; NaN gives 0; held within +-2^30."""
    v = float(v)
    if v != v:
        return 0
    if v >= 2.0 ** 30:
        return 2 ** 30
    if v <= -(2.0 ** 30):
        return -(2 ** 30)
    a = abs(v)
    f = math.floor(a)
    r = f + 1 if a - f >= 0.5 else f
    return int(r if v >= 0 else -r)


def f64fn(fn, arr):
    """A C-library function of float64 applied element by element, stored as float32."""
    flat = arr.astype(D).ravel()
    out = np.array([fn(float(v)) for v in flat], dtype=D)
    return out.astype(F).reshape(arr.shape)


def c_log10(v):
    if v != v:
        return v
    if v == 0.0:
        return -math.inf
    return math.log10(v)


def root(arr):
    return np.sqrt(arr.astype(D)).astype(F)


def abs_log10(arr):
    lg = f64fn(c_log10, arr)
    return np.abs(lg.astype(D)).astype(F)


def at_least_millionth(arr):
    # max(x, 0.000001) in float64, NaN kept as the C++ std::max(x, c) keeps it
    a = arr.astype(D)
    out = np.where(a < 0.000001, 0.000001, a)
    return out.astype(F)


def measure(num, x2, y2):
    if num == 0:
        return x2 + y2, x2
    if num == 1:
        return x2.copy(), x2
    if num == 2:
        return y2.copy(), x2
    if num == 3:
        return root(x2) + y2, x2
    if num == 4:
        return x2 + root(y2), x2
    if num == 5:
        return root(x2) + root(y2), x2
    if num == 6:
        return root(x2 + y2), x2
    if num == 7:
        return x2 * x2 + y2, x2
    if num == 8:
        return x2 + y2 * y2, x2
    if num == 9:
        return x2 * x2 + y2 * y2, x2
    if num == 10:
        s = x2 + y2
        return s * s, x2
    if num == 11:
        return root(x2) + y2 * y2, x2
    if num == 12:
        return x2 * x2 + root(y2), x2
    nx2 = at_least_millionth(x2)
    if num == 13:
        return abs_log10(nx2) + y2, nx2
    return root(abs_log10(nx2)) + y2, nx2


def iterate(x, y, cx, cy, k, bound, limit, num):
    zx = x.copy()
    zy = y.copy()
    x2 = zx * zx
    y2 = zy * zy
    m = x2 + y2
    n = np.ones(x.shape, dtype=np.int32)
    with np.errstate(all="ignore"):
        while True:
            act = (n <= limit) & (m <= bound)
            if not act.any():
                break
            t = zx[act]
            nzx = (x2[act] - y2[act]) + cx[act]
            nzy = (k * t) * zy[act] + cy[act]
            zx[act] = nzx
            zy[act] = nzy
            ax2 = nzx * nzx
            ay2 = nzy * nzy
            am, ax2 = measure(num, ax2, ay2)
            x2[act] = ax2
            y2[act] = ay2
            m[act] = am
            n[act] += 1
    return n, m


def shaped(t, curve):
    t = F(t)
    if curve == 0:
        return F(math.pow(float(t), 0.125)) if t == t else F(math.nan)
    if curve == 1:
        return F(math.pow(float(t), 0.25)) if t == t else F(math.nan)
    if curve == 2:
        return F(math.sqrt(float(t))) if t == t else F(math.nan)
    if curve == 3:
        return t
    return F(t * t)


def rgb(r, g, b):
    return (min(max(r, 0), 255)) | (min(max(g, 0), 255) << 8) | (min(max(b, 0), 255) << 16)


def base_colour(colouring, options, line, back):
    c = back if colouring == 5 else line
    r, g, b = c & 255, (c >> 8) & 255, (c >> 16) & 255
    if options & 4 == 0:
        r = 255 if (r >= g and r >= b) else 0
        g = 255 if (g >= r and g >= b) else 0
        b = 255 if (b >= r and b >= g) else 0
    if colouring == 4:
        r, g, b = 255 - r, 255 - g, 255 - b
    return [r, g, b]


def gradient(base, t, options):
    t = F(t)
    if options & 2:
        t = F(F(1.0) - t)
    out = []
    for c in base:
        if options & 1 == 0:
            out.append(c + min(max(whole(F(F(255 - c) * t)), 0), 255))
        else:
            out.append(c - min(max(whole(F(F(c) * t)), 0), 255))
    return rgb(*out)


def palette(q, table):
    count = len(table)
    with np.errstate(all="ignore"):
        prod = F(F(q) * F(count))
    if prod != prod:
        idx = 0
    elif prod > count:
        idx = count
    elif prod < 0:
        idx = 0
    else:
        idx = int(math.trunc(float(prod)))
    idx = min(max(idx, 1), count)
    r, g, b = table[idx - 1]
    return rgb(r, g, b)


def rainbow(v, s):
    v = F(v)
    s = F(s)
    s2 = F(F(2.0) * s)
    s3 = F(F(3.0) * s)
    with np.errstate(all="ignore"):
        def u(lower):
            return whole(F(F(F(v - F(lower)) / s) * F(255.0)))
        if v <= 0:
            return rgb(0, 0, 255)
        if v <= s:
            return rgb(0, u(0.0), 255)
        if v <= s2:
            return rgb(0, 255, 255 - u(s))
        if v <= s3:
            k = u(s2)
            return rgb(k, 255 - k, 0)
    return rgb(255, 0, 0)


def render(case):
    w, h = case["w"], case["h"]
    p = case["params"]
    table = case["table"]
    line, back = case["line"], case["background"]
    top, bottom, right, left = F(p[0]), F(p[1]), F(p[2]), F(p[3])
    if top < bottom:
        top, bottom = bottom, top
    if right < left:
        right, left = left, right
    limit = int(p[4])
    divisor = int(p[5]) + 1
    bound = F(p[6])
    k = F(p[7])
    julia = p[8] is not None or p[9] is not None
    jx = F(p[8] if p[8] is not None else 0.0)
    jy = F(p[9] if p[9] is not None else 0.0)
    esc, esc_opt, esc_curve = int(p[10]), int(p[11]), int(p[12])
    ins, ins_opt, ins_curve = int(p[13]), int(p[14]), int(p[15])
    num = int(p[21])

    cols = np.arange(w, dtype=np.int64)
    rows = np.arange(h, dtype=np.int64)
    xs = left + ((right - left) * cols.astype(F)) / F(w - 1)
    ys = bottom + ((top - bottom) * rows.astype(F)) / F(h - 1)
    X, Y = np.meshgrid(xs.astype(F), ys.astype(F))  # [row, column]
    if julia:
        CX = np.full(X.shape, jx, dtype=F)
        CY = np.full(X.shape, jy, dtype=F)
    else:
        CX, CY = X.copy(), Y.copy()
    n, m = iterate(X.astype(F), Y.astype(F), CX, CY, k, bound, limit, num)

    esc_base = base_colour(esc, esc_opt, line, back)
    ins_base = base_colour(ins, ins_opt, line, back)
    esc_mem = F(0.0)
    esc_step = F(0.0)
    ins_mem = F(0.0)
    ins_step = F(0.0)
    out = []
    with np.errstate(all="ignore"):
        for r in range(h):
            for c in range(w):
                nn = int(n[r, c])
                mm = F(m[r, c])
                colour = -1
                if nn <= limit:
                    if nn < limit // divisor:
                        colour = -1
                    else:
                        ratio = F(F(nn) / F(limit))
                        if esc == 1:
                            colour = 0
                        elif esc == 2:
                            colour = back
                        elif esc in (3, 4, 5):
                            colour = gradient(esc_base, shaped(ratio, esc_curve), esc_opt)
                        elif esc == 6:
                            colour = palette(ratio, table)
                        elif esc == 7:
                            if esc_mem == 0:
                                esc_step = F(F(limit) / F(3.0))
                            esc_mem = F(nn)
                            colour = rainbow(esc_mem, esc_step)
                else:
                    ratio = F(0.0) if bound == 0 else F(mm / bound)
                    if ins == 1:
                        colour = 0
                    elif ins == 2:
                        colour = back
                    elif ins in (3, 4, 5):
                        rd = float(ratio)
                        t = F(rd if not (1.0 < rd) else 1.0)  # min(ratio, 1.0), NaN kept
                        colour = gradient(ins_base, shaped(t, ins_curve), ins_opt)
                    elif ins == 6:
                        colour = palette(ratio, table)
                    elif ins == 7:
                        if ins_mem == 0:
                            ins_step = F(F(abs(float(ratio))) / F(3.0))
                        v = ratio
                        if v < 0:
                            v = F(-v)
                        if v > F(F(3.0) * ins_step):
                            v = F(F(1.0) / v)
                        ins_mem = v
                        colour = rainbow(v, ins_step)
                out.append(colour)
    return out


def main():
    with open(sys.argv[1]) as f:
        cases = json.load(f)
    result = [render(c) for c in cases]
    with open(sys.argv[2], "w") as f:
        json.dump(result, f)


if __name__ == "__main__":
    main()
