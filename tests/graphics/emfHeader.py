#!/usr/bin/python3
"""Reads the header of an enhanced metafile and walks its records, independently of the program.

Prints one JSON object: bounds, frame, signature, version, bytes (stated), records (stated),
handles, description (list of the NUL-separated parts), device, millimeters, fileSize,
recordsCounted (walking the records by their sizes up to the end record), lastType and types
(the record types in order).
"""
import json
import struct
import sys


def main(path):
    data = open(path, "rb").read()
    rtype, size = struct.unpack_from("<II", data, 0)
    if rtype != 1 or size < 88 or size > len(data):
        raise SystemExit("not a metafile header")
    bounds = struct.unpack_from("<4i", data, 8)
    frame = struct.unpack_from("<4i", data, 24)
    signature, version, nbytes, nrecords, handles, _reserved, ndesc, offdesc, _pal = struct.unpack_from(
        "<IIIIHHIII", data, 40)
    device = struct.unpack_from("<2i", data, 72)
    millimeters = struct.unpack_from("<2i", data, 80)
    description = []
    if ndesc:
        raw = data[offdesc:offdesc + 2 * ndesc].decode("utf-16-le")
        description = raw.split("\0")
    types = []
    at = 0
    while at + 8 <= len(data):
        t, s = struct.unpack_from("<II", data, at)
        if s < 8 or s % 4 or at + s > len(data):
            break
        types.append(t)
        at += s
        if t == 14:
            break
    print(json.dumps({
        "bounds": bounds, "frame": frame, "signature": signature, "version": version,
        "bytes": nbytes, "records": nrecords, "handles": handles, "description": description,
        "device": device, "millimeters": millimeters, "fileSize": len(data),
        "recordsCounted": len(types), "lastType": types[-1] if types else None, "types": types,
    }))


if __name__ == "__main__":
    main(sys.argv[1])
