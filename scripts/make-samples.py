#!/usr/bin/env python3
"""Writes the small NTv2 sample grids of resources/samples/ (standard library only).

Written from the public NTv2 format description, independent of the engine:
  binary: 16-byte records (8-character key + 8-byte value), integers as int32 + 4 zero bytes,
          strings blank-padded to 8 characters, little-endian unless a big-endian copy is asked for,
          nodes of 4 float32 (latitude shift, longitude shift positive west, two accuracies) from the
          south-east corner westward, rows northward, then "END     " + 8 zero bytes;
  ASCII:  the layout the engine writes: key padded to 8 characters, a blank, the value; an empty
          line before each sub-grid header; nodes as four numbers separated by single blanks;
          "END" on the last line; LF line ends.

Usage: make-samples.py [output folder]   (default: resources/samples next to this script's folder)
"""
import math
import os
import struct
import sys
from decimal import Decimal

SECONDS_PER_DEGREE = 3600.0


# ------------------------------------------------------------------------------------------------
# Number and string formatting of the ASCII layout.
def fmt_header(value):
    """Shortest fixed-point text that reads back to the same double, at least one decimal."""
    text = format(Decimal(repr(float(value))), "f")
    if "." not in text:
        text += ".0"
    return text


def fmt_node(value):
    """Node values here are multiples of 1/32 below 10000 in size: exact in float32, and their
    shortest text is the plain decimal one."""
    assert struct.unpack("<f", struct.pack("<f", value))[0] == value, value
    assert abs(value) < 10000 and (value * 32) == int(value * 32), value
    if value == 0:
        return "-0.0" if math.copysign(1.0, value) < 0 else "0.0"
    if value == int(value):
        return "%d.0" % int(value)
    return repr(value)


def fmt_string(value):
    v = value.rstrip(" ")
    if v == "" or v[0] in ' "#' or any(ord(c) < 32 or ord(c) >= 127 for c in v):
        out = '"'
        for c in v:
            out += {"\n": "\\n", "\r": "\\r", "\t": "\\t", "\\": "\\\\", '"': '\\"'}.get(c, c)
        return out + '"'
    return v


# ------------------------------------------------------------------------------------------------
# A grid file as plain data.
class SubGrid:
    def __init__(self, name, parent, created, updated, south, north, east, west, lat_inc, lon_inc, field):
        """Limits in degrees, east positive; increments in arc-seconds; field(lat, lon) gives
        (lat shift, lon shift positive west, lat accuracy, lon accuracy) in arc-seconds."""
        self.name, self.parent, self.created, self.updated = name, parent, created, updated
        self.s_lat = south * SECONDS_PER_DEGREE
        self.n_lat = north * SECONDS_PER_DEGREE
        self.e_long = -east * SECONDS_PER_DEGREE  # positive west
        self.w_long = -west * SECONDS_PER_DEGREE
        self.lat_inc, self.lon_inc = lat_inc, lon_inc
        self.rows = int(round((self.n_lat - self.s_lat) / lat_inc)) + 1
        self.cols = int(round((self.w_long - self.e_long) / lon_inc)) + 1
        self.nodes = []
        for r in range(self.rows):  # south to north
            for c in range(self.cols):  # east to west
                lat = (self.s_lat + r * lat_inc) / SECONDS_PER_DEGREE
                lon = -(self.e_long + c * lon_inc) / SECONDS_PER_DEGREE
                self.nodes.append(field(lat, lon))


class GridFile:
    def __init__(self, version, system_f, system_t, axes, grids):
        self.version, self.system_f, self.system_t = version, system_f, system_t
        self.axes = axes  # major_f, minor_f, major_t, minor_t
        self.grids = grids


def pad8(text):
    data = text.encode("ascii")
    assert len(data) <= 8
    return data + b" " * (8 - len(data))


def binary(gf, order="<"):
    out = bytearray()

    def rec_int(key, v):
        out.extend(pad8(key) + struct.pack(order + "i", v) + b"\0\0\0\0")

    def rec_str(key, v):
        out.extend(pad8(key) + pad8(v))

    def rec_dbl(key, v):
        out.extend(pad8(key) + struct.pack(order + "d", v))

    rec_int("NUM_OREC", 11)
    rec_int("NUM_SREC", 11)
    rec_int("NUM_FILE", len(gf.grids))
    rec_str("GS_TYPE", "SECONDS")
    rec_str("VERSION", gf.version)
    rec_str("SYSTEM_F", gf.system_f)
    rec_str("SYSTEM_T", gf.system_t)
    for key, v in zip(("MAJOR_F", "MINOR_F", "MAJOR_T", "MINOR_T"), gf.axes):
        rec_dbl(key, v)
    for g in gf.grids:
        rec_str("SUB_NAME", g.name)
        rec_str("PARENT", g.parent)
        rec_str("CREATED", g.created)
        rec_str("UPDATED", g.updated)
        for key, v in zip(("S_LAT", "N_LAT", "E_LONG", "W_LONG", "LAT_INC", "LONG_INC"),
                          (g.s_lat, g.n_lat, g.e_long, g.w_long, g.lat_inc, g.lon_inc)):
            rec_dbl(key, v)
        rec_int("GS_COUNT", len(g.nodes))
        for node in g.nodes:
            out.extend(struct.pack(order + "4f", *node))
    out.extend(b"END     " + b"\0" * 8)
    return bytes(out)


def ascii_text(gf):
    lines = []

    def line(key, value):
        lines.append(key.ljust(8) + " " + value)

    line("NUM_OREC", "11")
    line("NUM_SREC", "11")
    line("NUM_FILE", str(len(gf.grids)))
    line("GS_TYPE", fmt_string("SECONDS"))
    line("VERSION", fmt_string(gf.version))
    line("SYSTEM_F", fmt_string(gf.system_f))
    line("SYSTEM_T", fmt_string(gf.system_t))
    for key, v in zip(("MAJOR_F", "MINOR_F", "MAJOR_T", "MINOR_T"), gf.axes):
        line(key, fmt_header(v))
    for g in gf.grids:
        lines.append("")
        line("SUB_NAME", fmt_string(g.name))
        line("PARENT", fmt_string(g.parent))
        line("CREATED", fmt_string(g.created))
        line("UPDATED", fmt_string(g.updated))
        for key, v in zip(("S_LAT", "N_LAT", "E_LONG", "W_LONG", "LAT_INC", "LONG_INC"),
                          (g.s_lat, g.n_lat, g.e_long, g.w_long, g.lat_inc, g.lon_inc)):
            line(key, fmt_header(v))
        line("GS_COUNT", str(len(g.nodes)))
        for node in g.nodes:
            lines.append(" ".join(fmt_node(v) for v in node))
    lines.append("END")
    return ("\n".join(lines) + "\n").encode("ascii")


# ------------------------------------------------------------------------------------------------
# The samples.
def smooth(lat, lon):
    """A smooth field, linear in latitude and longitude: the nodes of a child that lie on its
    parent's grid lines carry the parent's values."""
    dlat = 1.0 + 0.5 * (lat - 46.0) + 0.25 * (lon - 10.0)
    dlon = -2.0 + 0.25 * (lat - 46.0) - 0.5 * (lon - 10.0)
    return (dlat, dlon, 0.125, 0.25)


def with_bump(lat, lon):
    """The smooth field plus a bump at one node that lies on no parent grid line."""
    dlat, dlon, alat, alon = smooth(lat, lon)
    if (lat, lon) == (47.75, 11.75):
        dlat += 0.5
        dlon -= 0.25
    return (dlat, dlon, alat, alon)


def with_nodata(lat, lon):
    """The smooth field, with the no-data convention (zero shifts, accuracy -1) in one corner."""
    if lat == 48.0 and lon == 16.0:
        return (0.0, 0.0, -1.0, -1.0)
    return smooth(lat, lon)


BESSEL_GRS80 = (6377397.155, 6356078.963, 6378137.0, 6356752.314)


def nested():
    """Two levels of nesting: PARENT1 > CHILD1 > GRAND1, and a second top-level grid PARENT2 that
    touches PARENT1 along its east edge and has one no-data node."""
    return GridFile("NTv2.0", "MVK_A", "MVK_B", BESSEL_GRS80, [
        SubGrid("PARENT1", "NONE", "20261212", "20261212", 46.0, 50.0, 14.0, 10.0, 3600.0, 3600.0, smooth),
        SubGrid("CHILD1", "PARENT1", "20261212", "", 47.0, 49.0, 13.0, 11.0, 1800.0, 1800.0, smooth),
        SubGrid("GRAND1", "CHILD1", "20261212", "", 47.5, 48.0, 12.0, 11.5, 900.0, 900.0, with_bump),
        SubGrid("PARENT2", "NONE", "20261212", "", 46.0, 48.0, 16.0, 14.0, 3600.0, 3600.0, with_nodata),
    ])


def simple():
    """One grid of 3 rows x 4 columns."""
    return GridFile("MVK1.0", "MVK_A", "MVK_B", BESSEL_GRS80, [
        SubGrid("SIMPLE", "NONE", "12/12/26", "", 50.0, 52.0, 8.0, 5.0, 3600.0, 3600.0, smooth),
    ])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "samples")
    os.makedirs(target, exist_ok=True)
    files = {
        "nested.gsb": binary(nested()),
        "nested.gsa": ascii_text(nested()),
        "simple.gsb": binary(simple()),
        "simple.gsa": ascii_text(simple()),
        "simple_be.gsb": binary(simple(), ">"),
    }
    for name, data in files.items():
        with open(os.path.join(target, name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
