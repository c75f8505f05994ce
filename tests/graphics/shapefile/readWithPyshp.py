"""Reads a shape file through its index with pyshp and prints, per index entry, the shape pyshp reads
there as JSON: its type, its box (a point's box is the point), its part starts and its X and Y.
Every number is written as a hexadecimal float, so that the reader under test can be compared bit
for bit, whatever bytes a record's points were made of.

Usage: readWithPyshp.py STEM (the main file is STEM.shp, the index STEM.shx).
"""
import json
import sys

import shapefile

stem = sys.argv[1]
with open(stem + ".shp", "rb") as shp, open(stem + ".shx", "rb") as shx:
    reader = shapefile.Reader(shp=shp, shx=shx)
    shapes = []
    for k in range(len(reader)):
        shape = reader.shape(k)
        points = [[p[0], p[1]] for p in shape.points]
        if hasattr(shape, "bbox"):
            box = list(shape.bbox)
        elif points:
            box = points[0] + points[0]
        else:
            box = []
        shapes.append({"type": shape.shapeType, "box": [v.hex() for v in map(float, box)],
                       "parts": list(getattr(shape, "parts", [])),
                       "points": [[float(x).hex(), float(y).hex()] for x, y in points]})
print(json.dumps(shapes))
