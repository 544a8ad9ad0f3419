#!/usr/bin/env python3
"""Writes a zip of one folder, the same bytes for the same files.

Usage: make-zip.py <zip> <parent folder> <folder name>

Every entry is dated SOURCE_DATE_EPOCH. A zip's own date field holds a
local time without a time zone, so that every unzip program reads it in its
own zone; each entry therefore also carries the extended timestamp field
(0x5455, "UT") with the time in UTC, which unzip programs use instead.
"""

import os
import stat
import struct
import sys
import time
import zipfile


def extended_timestamp(epoch):
    # Tag, size of the data, flags (bit 0: modification time), the time.
    return struct.pack("<HHBl", 0x5455, 5, 1, epoch)


def entries(parent, name):
    paths = [name]
    for here, folders, files in os.walk(os.path.join(parent, name)):
        relative = os.path.relpath(here, parent)
        paths += [os.path.join(relative, entry) for entry in folders + files]
    return sorted(paths, key=lambda path: path.encode())


def main():
    target, parent, name = sys.argv[1:4]
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    utc = time.gmtime(epoch)[:6]
    with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for path in entries(parent, name):
            full = os.path.join(parent, path)
            mode = os.lstat(full).st_mode
            folder = stat.S_ISDIR(mode)
            info = zipfile.ZipInfo(path.replace(os.sep, "/") + ("/" if folder else ""), utc)
            info.create_system = 3  # Unix: the modes below are Unix modes
            info.external_attr = (mode & 0xFFFF) << 16 | (0x10 if folder else 0)
            info.extra = extended_timestamp(epoch)
            if folder:
                archive.writestr(info, b"", zipfile.ZIP_STORED)
            else:
                with open(full, "rb") as data:
                    archive.writestr(info, data.read(), zipfile.ZIP_DEFLATED, 9)


if __name__ == "__main__":
    main()
