#!/usr/bin/env python3
"""Packs files into a zip that is the same, byte for byte, each time the same
files are packed: members in the order given, no owners, access or change
times, plain modes (0644, or 0755 for executables) and one modification
time, SOURCE_DATE_EPOCH when it is set (each file's own otherwise), in UTC
whatever the local time zone (zip stores times without a zone).

Usage: pack_zip.py ZIP FILE...   (FILE relative to the current folder; it is
stored under that name)
"""
import os
import sys
import time
import zipfile

# The earliest time a zip can hold.
ZIP_EPOCH = 315532800  # 1980-01-01 00:00:00 UTC


def pack(zip_path, names, fixed_time):
    partial = zip_path + ".partial"
    with zipfile.ZipFile(partial, "w") as archive:
        for name in names:
            stat = os.stat(name)
            when = fixed_time if fixed_time is not None else int(stat.st_mtime)
            member = zipfile.ZipInfo(name, time.gmtime(max(when, ZIP_EPOCH))[:6])
            member.create_system = 3  # Unix, so that the mode below is read
            mode = 0o755 if stat.st_mode & 0o111 else 0o644
            member.external_attr = (0o100000 | mode) << 16
            member.compress_type = zipfile.ZIP_DEFLATED
            with open(name, "rb") as source:
                archive.writestr(member, source.read(), compresslevel=9)
    os.replace(partial, zip_path)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__.split("\n\n")[-1].strip())
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    pack(sys.argv[1], sys.argv[2:], int(epoch) if epoch else None)


if __name__ == "__main__":
    main()
