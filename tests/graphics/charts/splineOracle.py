"""Independent cubic splines for the chart tests.

Reads a JSON file {"x": [...], "y": [...], "dy": [...], "columns": [...], "residual": r or null}
and prints one value per column: the natural interpolating cubic spline (residual null) or the
smoothing spline with weights 1/dy^2 whose weighted residual sum equals r.
"""
import json
import sys

import numpy as np
from scipy.interpolate import CubicSpline, make_smoothing_spline
from scipy.optimize import brentq


def main():
    with open(sys.argv[1]) as f:
        data = json.load(f)
    x = np.array(data["x"], dtype=float)
    y = np.array(data["y"], dtype=float)
    dy = np.array(data["dy"], dtype=float)
    columns = np.array(data["columns"], dtype=float)
    target = data.get("residual")
    if target is None:
        curve = CubicSpline(x, y, bc_type="natural")
    else:
        w = 1.0 / dy ** 2

        def spline(log_lam):
            return make_smoothing_spline(x, y, w=w, lam=10.0 ** log_lam)

        def excess(log_lam):
            s = spline(log_lam)
            return float(np.sum(((y - s(x)) / dy) ** 2)) - target

        lo, hi = -12.0, 30.0
        log_lam = brentq(excess, lo, hi, xtol=1e-12, rtol=1e-12, maxiter=500)
        curve = spline(log_lam)
    for v in curve(columns):
        print(repr(float(v)))


main()
