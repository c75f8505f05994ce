"""Writes small shape files of every record type with pyshp into the folder given as argument.

Each file mixes single- and multi-part records, records with Z and M, and (where the type allows it)
null records, so that an independent reader can be compared with ours record by record.
"""
import os
import sys

import shapefile

out = sys.argv[1]
os.makedirs(out, exist_ok=True)

square = [(0, 0), (0, 10), (10, 10), (10, 0), (0, 0)]
hole = [(2, 2), (4, 2), (4, 4), (2, 4), (2, 2)]
far = [(20, 5), (20, 9), (27.5, 9), (20, 5)]



def records(name, shape_type, calls):
    with shapefile.Writer(os.path.join(out, name), shapeType=shape_type) as w:
        w.field("ID", "N")
        for i, call in enumerate(calls):
            call(w)
            w.record(i)


records("point", shapefile.POINT, [lambda w: w.point(1.5, 2.25), lambda w: w.null(), lambda w: w.point(-3, 7.125)])
records("pointz", shapefile.POINTZ, [lambda w: w.pointz(1, 2, 3, 4), lambda w: w.pointz(5.5, -6, 7, 8)])
records("pointm", shapefile.POINTM, [lambda w: w.pointm(1, 2, 3), lambda w: w.pointm(-9.75, 0.5, 1)])
records("multipoint", shapefile.MULTIPOINT,
        [lambda w: w.multipoint([(1, 1), (2, 3), (5, 8)]), lambda w: w.null(), lambda w: w.multipoint([(0.5, 0.25)])])
records("multipointz", shapefile.MULTIPOINTZ, [lambda w: w.multipointz([(1, 1, 1, 1), (2, 3, 4, 5)])])
records("multipointm", shapefile.MULTIPOINTM, [lambda w: w.multipointm([(1, 1, 1), (2, 3, 4), (-1, -2, 0)])])
records("polyline", shapefile.POLYLINE,
        [lambda w: w.line([[(0, 0), (5, 5), (10, 0)]]), lambda w: w.null(),
         lambda w: w.line([[(1, 1), (2, 2)], [(3, 3), (4, 5), (6, 7)], [(8, 8), (9, 9)]])])
records("polylinez", shapefile.POLYLINEZ,
        [lambda w: w.linez([[(0, 0, 1, 2), (5, 5, 3, 4)], [(7, 7, 0, 0), (8, 9, 0, 0), (9, 9, 1, 1)]])])
records("polylinem", shapefile.POLYLINEM, [lambda w: w.linem([[(0, 0, 1), (5, 5, 3), (6, 1, 2)]])])
records("polygon", shapefile.POLYGON,
        [lambda w: w.poly([square, hole]), lambda w: w.null(), lambda w: w.poly([far]),
         lambda w: w.poly([square, [(x + 30, y) for x, y in square]])])
records("polygonz", shapefile.POLYGONZ, [lambda w: w.polyz([[(x, y, 1, 2) for x, y in square], [(x, y, 3, 4) for x, y in hole]])])
records("polygonm", shapefile.POLYGONM, [lambda w: w.polym([[(x, y, 5) for x, y in far]])])
records("multipatch", shapefile.MULTIPATCH,
        [lambda w: w.multipatch([[(0, 0, 0), (10, 0, 0), (0, 10, 1), (10, 10, 1), (0, 20, 2)]],
                                partTypes=[shapefile.TRIANGLE_STRIP]),
         lambda w: w.multipatch([[(0, 0, 0), (10, 0, 0), (10, 10, 0), (0, 10, 0), (-5, 5, 0)],
                                 [(20, 0, 0), (30, 0, 0), (30, 10, 0), (20, 0, 0)],
                                 [(22, 2, 0), (24, 2, 0), (24, 4, 0), (22, 2, 0)],
                                 [(40, 0, 0), (50, 0, 0), (50, 10, 0), (40, 0, 0)]],
                                partTypes=[shapefile.TRIANGLE_FAN, shapefile.OUTER_RING, shapefile.INNER_RING,
                                           shapefile.RING])])
