"""Writes small shape files of every record type with pyshp into the folder given as argument.

Each file mixes single- and multi-part records, records with Z and M, and (where the type allows it)
null records, so that an independent reader can be compared with ours record by record.

It also writes index variants ("idx-*.shp" and ".shx"): files whose index lists the records in
another order, with other lengths or other record numbers than the writer's, or points elsewhere,
and files whose record headers say other lengths than their index, whose records have types that
are no shape or another kind than the file's, or whose counts reach past their length. Beside each,
"idx-*.json" tells per position what the reader must answer (see expected): the row ("rows": record
number, type and, for a shape, box), the coordinates of the positions whose X and Y lie within the
length taken, as pyshp reads them through the index and the main file ("intact"), and the positions
of shapes that have no coordinates ("cut").

With "--corpus FOLDER" it writes the same variants, made from smaller files, as fuzz inputs: the main
file, the index, "SHX" and the number of index entries in one byte.
"""
import json
import math
import os
import shutil
import struct
import sys
import tempfile

import shapefile

corpus = len(sys.argv) == 3 and sys.argv[1] == "--corpus"
out = tempfile.mkdtemp() if corpus else sys.argv[1]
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


# ---- Index variants ----

def read(name):
    with open(os.path.join(out, name + ".shp"), "rb") as f:
        main = bytearray(f.read())
    with open(os.path.join(out, name + ".shx"), "rb") as f:
        index = bytearray(f.read())
    return main, index


def entries(index):
    return [list(struct.unpack(">2i", index[at:at + 8])) for at in range(100, len(index), 8)]


def with_entries(index, listed):
    out_index = bytearray(index[:100]) + b"".join(struct.pack(">2i", *e) for e in listed)
    struct.pack_into(">i", out_index, 24, len(out_index) // 2)
    return out_index


def with_header_words(main, index, positions, change):
    """Record headers of the given positions with their length changed (the index stays right)."""
    damaged = bytearray(main)
    for offset, words in (entries(index)[k] for k in positions):
        struct.pack_into(">i", damaged, offset * 2 + 4, change(words))
    return damaged, index


def with_types(main, index, types):
    """Records of the given positions with another shape type."""
    main = bytearray(main)
    for k, shape_type in types.items():
        struct.pack_into("<i", main, entries(index)[k][0] * 2 + 8, shape_type)
    return main, index


def with_entry_words(index, change):
    """Entries of the given positions (a dict) with their length changed."""
    listed = entries(index)
    for k, words in change.items():
        listed[k][1] = words(listed[k][1])
    return with_entries(index, listed)


def with_points_past(main, index, positions):
    """Records of the given positions whose point count says one point more than the record holds."""
    main = bytearray(main)
    for k in positions:
        at = entries(index)[k][0] * 2
        struct.pack_into("<i", main, at + 8 + 40, struct.unpack("<i", main[at + 8 + 40:at + 8 + 44])[0] + 1)
    return main, index


def grown_over(main, index, position, extra, number=None):
    """The polyline at the position grown by extra points over the bytes behind it (the next
    records' headers and contents): its point count and both its lengths grow to match; number:
    another record number for it."""
    main = bytearray(main)
    listed = entries(index)
    at = listed[position][0] * 2
    struct.pack_into("<i", main, at + 8 + 40, struct.unpack("<i", main[at + 8 + 40:at + 8 + 44])[0] + extra)
    struct.pack_into(">i", main, at + 4, struct.unpack(">i", main[at + 4:at + 8])[0] + 8 * extra)
    if number is not None:
        struct.pack_into(">i", main, at, number)
    listed[position][1] += 8 * extra
    return main, with_entries(index, listed)


def copied_inside(main, index, into, copied):
    """The polyline at position into grown by points whose bytes are a copy of the record at position
    copied (header and content, padded to whole points), inserted behind it; that record's entry
    points at the copy, the other entries follow the bytes they pointed at."""
    listed = entries(index)
    at, words = listed[into][0] * 2, listed[into][1]
    c_at, c_words = listed[copied][0] * 2, listed[copied][1]
    copy = main[c_at:c_at + 8 + 2 * c_words]
    copy += bytes(-len(copy) % 16)
    end = at + 8 + 2 * words
    main = bytearray(main[:end] + copy + main[end:])
    struct.pack_into(">i", main, 24, len(main) // 2)
    extra = len(copy) // 16
    struct.pack_into("<i", main, at + 8 + 40, struct.unpack("<i", main[at + 8 + 40:at + 8 + 44])[0] + extra)
    struct.pack_into(">i", main, at + 4, words + 8 * extra)
    moved = [[o + len(copy) // 2 if o * 2 >= end else o, w] for o, w in listed]
    moved[into][1] = words + 8 * extra
    moved[copied][0] = end // 2
    return main, with_entries(index, moved)


def signed(words):
    return words - (1 << 32) if words >= 1 << 31 else words


def grown(main, index, position, shape_type, points):
    """The way shapelib's writer rewrites a record that grew: the new record is appended at the end
    of the main file with the same record number, its entry moves there; the old bytes stay."""
    listed = entries(index)
    number = struct.unpack(">i", main[listed[position][0] * 2:listed[position][0] * 2 + 4])[0]
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    content = struct.pack("<i4d2i", shape_type, min(xs), min(ys), max(xs), max(ys), 1, len(points))
    content += struct.pack("<i", 0) + b"".join(struct.pack("<2d", *p) for p in points)
    offset = len(main)
    main = main + struct.pack(">2i", number, len(content) // 2) + content
    struct.pack_into(">i", main, 24, len(main) // 2)
    listed[position] = [offset // 2, len(content) // 2]
    return main, with_entries(index, listed)


def numbered_from_zero_without_m(main, index):
    """Record numbers from 0, and index lengths without the M values behind X, Y and Z (readers of
    X and Y need none of them)."""
    listed = entries(index)
    for k, (offset, words) in enumerate(listed):
        at = offset * 2
        struct.pack_into(">i", main, at, k)
        points = struct.unpack("<i", main[at + 8 + 40:at + 8 + 44])[0]
        listed[k][1] = words - (16 + 8 * points) // 2
    return main, with_entries(index, listed)


def variants(small):
    """The index variants by name, each a main file and an index; small: from files of 12 records
    (fuzz inputs, at most 255 index entries), else of 100."""
    many, points, zm = ("smallMany", "smallPoints", "smallZ") if small else ("many", "manyPoints", "manyZ")
    count = 12 if small else 100
    records(many, shapefile.POLYLINE,
            [(lambda k: (lambda w: w.null()) if k % 9 == 4 else
              (lambda w: w.line([[(k + 0.5 * j, (k * 7 % 13) + 0.25 * j * j) for j in range(2 + k % 5)]])))(k)
             for k in range(count)])
    records(points, shapefile.POINT, [(lambda k: lambda w: w.point(k + 0.125, -k - 0.375))(k) for k in range(3 * count)])
    records(zm, shapefile.POLYLINEZ,
            [(lambda k: lambda w: w.linez([[(k, 1, 2, 3), (k + 1.5, 2.5, 4, 5)], [(k, 9, 0, 1), (k + 3, 8, 1, 2), (k + 1, 7, 2, 3)]]))(k)
             for k in range(count // 2)])
    made = {}
    main, index = read(many)
    made["grown"] = grown(main, index, 3, shapefile.POLYLINE, [(3 + 0.1 * j, 50 - j) for j in range(40)])
    listed = entries(index)
    made["swapped"] = (main, with_entries(index, [listed[1], listed[0]] + listed[2:]))
    made["reversed"] = (main, with_entries(index, listed[::-1]))
    made["inflated"] = (main, with_entries(index, listed[:1] + [[listed[1][0], listed[1][1] + 1000]] + listed[2:]))
    made["one-record"] = (main, with_entries(index, [listed[1]] * len(listed)))
    # Record headers with damaged lengths and a right index: 2 words, -1, one word less, one and four
    # words more, and every header four words more.
    made["header-2"] = with_header_words(main, index, [2], lambda w: 2)
    made["header-minus-1"] = with_header_words(main, index, [2], lambda w: -1)
    made["header-short"] = with_header_words(main, index, [2], lambda w: w - 1)
    made["header-long"] = with_header_words(main, index, [2], lambda w: w + 1)
    made["header-long-4"] = with_header_words(main, index, [2], lambda w: w + 4)
    made["headers-long-4"] = with_header_words(main, index, range(len(listed)), lambda w: w + 4)
    made["entry-zero"] = (main, with_entries(index, listed[:count // 2] + [[0, 0]] + listed[count // 2 + 1:]))
    made["types-2-4"] = with_types(main, index, {2: 2, 6: 4})
    # Records of type 4 whose entry length differs from their header's: one word less, one more.
    main_4, _ = with_types(main, index, {2: 4, 6: 4})
    made["types-4-lengths"] = (main_4, with_entry_words(index, {2: lambda w: w - 1, 6: lambda w: w + 1}))
    # Records of the polyline file retyped to a polygon, a point and a multipoint, their entries one
    # word longer than their record headers say; the same with the record headers one word longer.
    retyped, _ = with_types(main, index, {2: 5, 5: 1, 8: 8})
    made["retyped-long"] = (retyped, with_entry_words(index, {k: lambda w: w + 1 for k in (2, 5, 8)}))
    made["retyped-header-long"] = with_header_words(retyped, index, [2, 5, 8], lambda w: w + 1)
    # Polylines whose point count reaches one point past their length.
    made["points-past"] = with_points_past(main, index, [2, 5, 8])
    # Entry lengths that wrap when doubled in 32 bits, and their neighbours: the record header's length.
    wrapping = dict(zip((1, 2, 3, 5, 6, 7), (0x7FFFFFFF, 0x80000000, 0x80000001, 0x80000002, 0x80000003, 0xFFFFFFFF)))
    made["entry-wrap"] = (main, with_entry_words(index, {k: lambda w, v=v: signed(v) for k, v in wrapping.items()}))
    # Entry lengths 4 words short of the end of the points, whose record headers hold them whole.
    made["entries-cut"] = (main, with_entries(index, [[o, w - 4 if w > 6 else w] for o, w in listed]))
    # Records whose bytes are shared, as editors and damage leave them: a polyline grown by a point
    # over its neighbour's header (numbered at its place, or far from it), one grown over a null
    # record and part of the next header, and a copy of a record written into another's points with
    # its entry pointing there. Every entry reads its own record.
    made["grown-over"] = grown_over(main, index, 2, 1)
    made["grown-over-far"] = grown_over(main, index, 2, 1, number=count - 10)
    made["grown-over-null"] = grown_over(main, index, 3, 1)
    made["copy-inside"] = copied_inside(main, index, 5, 6)
    # A declared length of 0xFFFFFFFF words, with an entry length of 0x80000000 words: the record
    # would end past the bytes the file has, so its header's length decides.
    huge = bytearray(main)
    struct.pack_into(">I", huge, 24, 0xFFFFFFFF)
    made["declared-huge"] = (huge, with_entry_words(index, {1: lambda w: signed(0x80000000)}))
    main_zm, index_zm = read(zm)
    made["from-zero"] = numbered_from_zero_without_m(main_zm, index_zm)
    main_points, index_points = read(points)
    made["foreign"] = (main, index_points)
    # Another file's index up to the entry whose lengths both reach past the declared file length:
    # the pass fails there, as on every record that fits neither length.
    made["foreign-points-whole"] = (main_points, index)
    end, fails = walk_end(main_points, index)
    made["foreign-points"] = (main_points, with_entries(index, entries(index)[:end if fails else None]))
    return made


def declared_length(main):
    return struct.unpack(">I", main[24:28])[0] * 2


def taken_words(main, at, words, declared):
    """The content length a record is taken with: the entry's when it differs from the record
    header's and the record then ends within both the declared file length and the bytes the file
    really has, else the header's when the record then ends within the declared length; None when
    neither fits. Lengths are unsigned."""
    header_words = struct.unpack(">I", main[at + 4:at + 8])[0]
    words &= 0xFFFFFFFF
    if words != header_words and at + 8 + 2 * words <= min(declared, len(main)):
        return words
    if at + 8 + 2 * header_words <= declared:
        return header_words
    return None


def walk_end(main, index):
    """Where the walk through the index ends, and whether it fails there: it ends at the first entry
    at or past the declared file length or past the end of the file; it fails at an entry whose
    record fits neither length, or whose header or content the file cuts short. An entry that
    points into the file header is a null row and the walk goes on."""
    declared = declared_length(main)
    for k, (offset, words) in enumerate(entries(index)):
        at = (offset & 0xFFFFFFFF) * 2
        if at >= declared:
            return k, False
        if at < 100:
            continue
        if at >= len(main):
            return k, False
        if at + 8 > len(main):
            return k, True
        taken = taken_words(main, at, words, declared)
        if taken is None or (2 * taken >= 4 and at + 8 + 2 * taken > len(main)):
            return k, True
    return len(entries(index)), False


def xy_bytes(main, at):
    """How many content bytes a reader of X and Y needs of the record at the offset; None when a
    count is negative."""
    kind = shapefile_kind(struct.unpack("<i", main[at + 8:at + 12])[0])
    if kind == 1:
        return 20
    if kind == 8:
        points = struct.unpack("<i", main[at + 44:at + 48])[0]
        return None if points < 0 else 40 + 16 * points
    parts, points = struct.unpack("<2i", main[at + 44:at + 52])
    if parts < 0 or points < 0:
        return None
    return 44 + (8 if kind == 31 else 4) * parts + 16 * points


def starts_ascend(main, at):
    """Whether the part starts of a polyline, polygon or multipatch at the offset ascend from 0
    within its point count (with one part, its start is not looked at)."""
    parts, points = struct.unpack("<2i", main[at + 44:at + 52])
    if parts < 2:
        return True
    begins = struct.unpack("<%di" % parts, main[at + 52:at + 52 + 4 * parts])
    return begins[0] == 0 and all(a <= b for a, b in zip(begins, begins[1:])) and begins[-1] <= points


def shapefile_kind(shape_type):
    return {11: 1, 21: 1, 18: 8, 28: 8, 13: 3, 23: 3, 15: 5, 25: 5}.get(shape_type, shape_type)


# The content a shape needs for its type, box and counts.
least_content = {1: 20, 8: 40, 3: 44, 5: 44, 31: 44}


def reading(main, at, length):
    """The record at a record header offset with a content length taken, as the reader reads it with
    or without an index: its number, its type (0 for a type that is no shape or a length too short
    for its type's box and counts), its box, and whether its coordinates can be read within the
    length (its X and Y lie within it, its part starts ascend)."""
    number = struct.unpack(">i", main[at:at + 4])[0]
    kind = shapefile_kind(struct.unpack("<i", main[at + 8:at + 12])[0]) if length >= 4 else 0
    if kind not in least_content or length < least_content[kind]:
        return {"number": number, "type": 0}, False
    c = at + 8
    if kind == 1:
        x, y = struct.unpack("<2d", main[c + 4:c + 20])
        box = [x, y, x, y]
    else:
        box = list(struct.unpack("<4d", main[c + 4:c + 36]))
    row = {"number": number, "type": kind}
    if all(math.isfinite(v) for v in box):
        row["box"] = box
    need = xy_bytes(main, at)
    readable = need is not None and need <= length and (kind in (1, 8) or starts_ascend(main, at))
    return row, readable


# The bytes of records one walk reads at most, in main-file sizes: past it, the entries left are rows
# of zeros.
read_bound = 4


def held(main, listed, declared):
    """Per index entry (those the walk reaches), the length its record is taken with at the entry's
    own offset, or None for an entry that holds no record: one into the file header, or one the
    bound on the bytes read leaves unread (with every entry after it)."""
    taken, spent, unread = [], 0, False
    for offset, words in listed:
        at = offset * 2
        if at < 100:
            taken.append(None)
            continue
        length = 2 * taken_words(main, at, words, declared)
        size = 8 + (length if length >= 4 else 0)
        unread = unread or spent + size > read_bound * len(main)
        taken.append(None if unread else length)
        spent += 0 if unread else size
    return taken


def expected(name, main, index):
    """What each position must read (see walk_end for where the walk ends or fails, taken_words for
    the length a record is taken with, held for the entries that hold no record): an entry that
    holds no record, or a record of length 0, is a row of zeros; any other entry reads the record
    at its own offset as the reader reads it at that place without an index ("rows", see reading),
    whatever other entries point at: a null row with its number, or a shape with its number, type
    and box whatever the file's kind. A shape whose coordinates can be read reads them as pyshp
    reads that position through the index and the main file ("intact"); one whose counts or part
    starts do not fit has no coordinates ("cut")."""
    declared = declared_length(main)
    count, fails = walk_end(main, index)
    listed = entries(index)[:0 if fails else count]
    lengths = held(main, listed, declared)
    reader = shapefile.Reader(shp=open(os.path.join(out, name + ".shp"), "rb"),
                              shx=open(os.path.join(out, name + ".shx"), "rb"))
    answer = {"positions": len(listed), "rows": {}, "intact": {}, "cut": []}
    for k, (offset, _) in enumerate(listed):
        if lengths[k] is None or lengths[k] == 0:
            answer["rows"][str(k)] = {"number": 0, "type": 0}
            continue
        row, readable = reading(main, offset * 2, lengths[k])
        answer["rows"][str(k)] = row
        if row["type"] == 0:
            continue
        if not readable:
            answer["cut"].append(k)
            continue
        shape = reader.shape(k)
        points = [[p[0], p[1]] for p in shape.points]
        if shapefile_kind(shape.shapeType) != row["type"] or not all(math.isfinite(v) for p in points for v in p):
            # Every record the walk reads whole must be judged by pyshp: a variant where pyshp reads
            # another kind, or coordinates JSON cannot hold, needs a decision, not a silent skip.
            raise SystemExit("%s: record %d cannot be judged by pyshp" % (name, k))
        answer["intact"][str(k)] = {"parts": list(getattr(shape, "parts", [])), "points": points}
    reader.shp.close()
    reader.shx.close()
    with open(os.path.join(out, name + ".json"), "w") as f:
        json.dump(answer, f, allow_nan=False)


for variant, made in variants(corpus).items():
    main, index = made
    name = "idx-" + variant
    if corpus:
        with open(os.path.join(sys.argv[2], "index-" + variant), "wb") as f:
            f.write(main + index + b"SHX" + bytes([len(entries(index))]))
        continue
    with open(os.path.join(out, name + ".shp"), "wb") as f:
        f.write(main)
    with open(os.path.join(out, name + ".shx"), "wb") as f:
        f.write(index)
    expected(name, main, index)

if corpus:
    shutil.rmtree(out)
