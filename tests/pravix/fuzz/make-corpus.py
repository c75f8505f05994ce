#!/usr/bin/env python3
"""Writes the crafted seed files of the reader fuzz target into corpus/ (standard library only).

Each file is small and shows one thing a reader must survive: a lenient form it must accept or a
broken form it must refuse with an error. The corpus is committed; CI replays it through the
readers. Usage: make-corpus.py [folder]
"""
import os
import struct
import sys


def pad8(text):
    return (text.encode("latin-1") + b" " * 8)[:8]


def binary(order="<", pads=True, gs_type="SECONDS", grids=None, end=b"END     " + b"\0" * 8,
           num_orec=11, num_file=None, key_f="SYSTEM_F"):
    grids = grids if grids is not None else [grid()]
    out = bytearray()

    def rec_int(key, v):
        out.extend(pad8(key) + struct.pack(order + "i", v) + (b"\0" * 4 if pads else b""))

    def rec_str(key, v):
        out.extend(pad8(key) + pad8(v))

    def rec_dbl(key, v):
        out.extend(pad8(key) + struct.pack(order + "d", v))

    rec_int("NUM_OREC", num_orec)
    rec_int("NUM_SREC", 11)
    rec_int("NUM_FILE", len(grids) if num_file is None else num_file)
    rec_str("GS_TYPE", gs_type)
    rec_str("VERSION", "FUZZ")
    rec_str(key_f, "A")
    rec_str("SYSTEM_T", "B")
    for key in ("MAJOR_F", "MINOR_F", "MAJOR_T", "MINOR_T"):
        rec_dbl(key, 6378137.0)
    for g in grids:
        rec_str("SUB_NAME", g["name"])
        rec_str("PARENT", g["parent"])
        rec_str("CREATED", "")
        rec_str("UPDATED", "")
        for key in ("S_LAT", "N_LAT", "E_LONG", "W_LONG", "LAT_INC", "LONG_INC"):
            rec_dbl(key, g[key])
        rec_int("GS_COUNT", g["count"])
        for k in range(g["nodes"]):
            out.extend(struct.pack(order + "4f", k * 0.5, -k * 0.25, 0.01, -1.0 if k == 0 else 0.02))
    return bytes(out) + end


def grid(name="G", parent="NONE", s=0.0, n=7200.0, e=-10800.0, w=0.0, inc=3600.0, count=None, nodes=None):
    if count is None:
        count = (int(round((n - s) / inc)) + 1) * (int(round((w - e) / inc)) + 1)
    c = count
    return {"name": name, "parent": parent, "S_LAT": s, "N_LAT": n, "E_LONG": e, "W_LONG": w,
            "LAT_INC": inc, "LONG_INC": inc, "count": c, "nodes": c if nodes is None else nodes}


ASCII = """NUM_OREC 11
NUM_SREC 11
NUM_FILE 2
GS_TYPE  SECONDS
VERSION  "F\\x01Z"
SYSTEM_F A
SYSTEM_T B
MAJOR_F  6378137.0
MINOR_F  6356752.314
MAJOR_T  6378137.0
MINOR_T  6356752.314

SUB_NAME TOP
PARENT   NONE
CREATED  ""
UPDATED  ""
S_LAT    0.0
N_LAT    3600.0
E_LONG   -3600.0
W_LONG   0.0
LAT_INC  3600.0
LONG_INC 3600.0
GS_COUNT 4
1.5 -2.5 0.0 0.0
1 2
-1.0e-3 3.25 -1.0 -1.0
0.0 0.0 -1.0 -1.0

SUB_NAME KID
PARENT   TOP
CREATED  ""
UPDATED  ""
S_LAT    0.0
N_LAT    1800.0
E_LONG   -1800.0
W_LONG   0.0
LAT_INC  1800.0
LONG_INC 1800.0
GS_COUNT 4
1 1 0 0
2 2 0 0
3 3 0 0
4 4 0 0
END
"""

FIXED = ("NUM_OREC 11\r\nNUM_SREC 11\r\nNUM_FILE  1\r\nGS_TYPE SECONDS\r\nVERSION NTv2.0  \r\n"
         "DATUM_F NZGD49  \r\nDATUM_T NZGD2000\r\nMAJOR_F  6378388.000\r\nMINOR_F  6356911.946\r\n"
         "MAJOR_T  6378137.000\r\nMINOR_T  6356752.314\r\nSUB_NAMENZNAT\r\nPARENT  NONE\r\n"
         "CREATED 20111999\r\nUPDATED 20111999\r\nS_LAT    -172800.000000\r\nN_LAT    -169200.000000\r\n"
         "E_LONG   -648000.000000\r\nW_LONG   -644400.000000\r\nLAT_INC     3600.000000\r\n"
         "LONG_INC    3600.000000\r\nGS_COUNT     4\r\n -2.749746  7.165792  0.000000  0.000000\r\n"
         "-1234.500000-1234.250000  0.000000  0.000000\r\n -2.75  7.25  0.0  0.0\r\n -2.75 7.25 0 0\r\nEND\r\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "corpus")
    os.makedirs(target, exist_ok=True)
    nested = [grid("TOP", n=14400.0, e=-14400.0),
              grid("KID", "TOP", s=3600.0, n=7200.0, e=-7200.0, w=-3600.0, inc=1800.0),
              grid("KID", "TOP", s=7200.0, n=10800.0, e=-7200.0, w=-3600.0, inc=1800.0)]
    good = binary()
    files = {
        "bin_le.gsb": good,
        "bin_be.gsb": binary(">"),
        "bin_no_pads.gsb": binary(pads=False),
        "bin_minutes.gsb": binary(gs_type="MINUTES", grids=[grid(n=120.0, e=-180.0, inc=60.0)]),
        "bin_datum_keys.gsb": binary(key_f="DATUM_F"),
        "bin_end_8.gsb": binary(end=b"END     "),
        "bin_end_none.gsb": binary(end=b""),
        "bin_end_garbage.gsb": binary(end=b"END \x7c\x29\x82\x75" + b"\0" * 8),
        "bin_nested_child_first.gsb": binary(grids=[nested[1], nested[0], nested[2]]),
        "bin_nested.gsb": binary(grids=nested),
        # 50 grids, each the parent of the one before it: children before parents, depth 50.
        "bin_chain_reversed.gsb": binary(grids=[grid("G%d" % i, "G%d" % (i + 1) if i < 49 else "NONE")
                                                for i in range(50)]),
        "bin_nan_nodes.gsb": good[:-32] + b"\xff\xff\xff\xff" + good[-28:],
        "bad_truncated_nodes.gsb": good[:-40],
        "bad_truncated_header.gsb": good[:200],
        "bad_count.gsb": binary(grids=[grid(count=11)]),
        "bad_count_huge.gsb": binary(grids=[grid(inc=1e-6, count=2**31 - 1, nodes=2)]),
        "bad_zero_inc.gsb": binary(grids=[grid(inc=0.0, count=1)]),
        "bad_nan.gsb": binary(grids=[grid(s=float("nan"), count=12)]),
        "bad_parent_missing.gsb": binary(grids=[grid(parent="GHOST")]),
        "bad_parent_loop.gsb": binary(grids=[grid("A", "B"), grid("B", "A")]),
        "bad_num_file.gsb": binary(num_file=40000),
        "bad_num_orec.gsb": binary(num_orec=12),
        "bad_gs_type.gsb": binary(gs_type="RADIANS"),
        "ascii_free.gsa": ASCII.encode(),
        "ascii_fixed.gsa": FIXED.encode(),
        "ascii_bad_node.gsa": ASCII.replace("1 2\n", "1 2 3\n").encode(),
        "ascii_bad_key.gsa": ASCII.replace("SYSTEM_T", "SYSTEM_X").encode(),
        "ascii_truncated.gsa": ASCII[: ASCII.index("2 2 0 0")].encode(),
        "ascii_bad_quote.gsa": ASCII.replace('"F\\x01Z"', '"F\\x0').encode(),
        "ascii_huge_count.gsa": ASCII.replace("S_LAT    0.0\nN_LAT    3600.0", "S_LAT    0.0\nN_LAT    3600000.0")
                                     .replace("LAT_INC  3600.0", "LAT_INC  0.001").replace("GS_COUNT 4", "GS_COUNT 7200000002", 1)
                                     .encode(),
    }
    for name, data in files.items():
        with open(os.path.join(target, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
