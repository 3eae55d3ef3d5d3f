#!/usr/bin/env python3
"""Checks the committed golden history file with tools of its own: zlib's
CRC-32 over the tag and payload must be the trailer, and the payload must
walk as the current layout gives it, ending exactly at the trailer."""
import struct
import sys
import zlib


def main(path):
    data = open(path, 'rb').read()
    assert data[:4] == b'CRC2', 'tag'
    (trailer,) = struct.unpack_from('<I', data, len(data) - 4)
    assert trailer == zlib.crc32(data[:-4]) & 0xFFFFFFFF, 'CRC-32 trailer'

    at = 4
    def take(fmt):
        nonlocal at
        values = struct.unpack_from('<' + fmt, data, at)
        at += struct.calcsize('<' + fmt)
        return values

    def text():
        (count,) = take('I')
        chars = data[at:at + 2 * count].decode('utf-16-le')
        take('%ds' % (2 * count))
        return chars

    (version,) = take('I')
    assert version == 8, 'version'
    lists = []
    for _ in range(2):
        (count,) = take('I')
        entries = []
        for _ in range(count):
            type_code, kind, scale, x, y, use, seconds, item_class = take('HBBiiIII')
            if item_class == 0:
                name = text()
                (spans,) = take('I')
                take('%dH' % (2 * spans))
                text()
                (spans,) = take('I')
                take('%dH' % (2 * spans))
                (points,) = take('I')
                take('%di' % (2 * points))
            elif item_class == 1:
                name = [text() for _ in range(6)][0]
            elif item_class == 3:
                name = text()
                text()
            else:
                raise AssertionError('class %d' % item_class)
            entries.append((name, item_class, kind, scale, use, seconds))
        lists.append(entries)
    assert at == len(data) - 4, 'the lists end at the trailer'

    history, favourites = lists
    assert [e[1] for e in history] == [0, 1, 3], 'classes of the history list'
    assert all(e[4] == 0 for e in history), 'the history list keeps no use counts'
    assert history[0][3] == 255, 'no scale is stored as 255'
    assert [e[4] for e in favourites] == [3, 1], 'favourite use counts'
    assert all(e[5] >= 1700000000 for e in history + favourites), 'Unix seconds'
    print('golden history file checks out:', path)


if __name__ == '__main__':
    main(sys.argv[1])
