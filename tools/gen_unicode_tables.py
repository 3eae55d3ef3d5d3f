#!/usr/bin/env python3
"""Writes base/text/UnicodeTables.cpp: the letter and graphic classes and the
simple upper-case and case-folding maps of Unicode 3.2.

Input is the Unicode Character Database as Debian's unicode-data package
installs it (/usr/share/unicode).  Newer databases are cut back to 3.2 with
DerivedAge.txt; the few 3.2 properties that later versions changed are
restored from the lists below.

    tools/gen_unicode_tables.py [--ucd DIR] [--out FILE]

The output is committed; the build never runs this.
"""
import argparse
import os
import sys

# ---------------------------------------------------------------------------
# What the program's classes add to and take from Unicode 3.2.

def span(a, b):
    return list(range(a, b + 1))

LETTER_ADDED = (
    # Decimal digits of every script but ASCII.
    span(0x0660, 0x0669) + span(0x06F0, 0x06F9) + span(0x0966, 0x096F) +
    span(0x09E6, 0x09EF) + span(0x0A66, 0x0A6F) + span(0x0AE6, 0x0AEF) +
    span(0x0B66, 0x0B6F) + span(0x0BE7, 0x0BEF) + span(0x0C66, 0x0C6F) +
    span(0x0CE6, 0x0CEF) + span(0x0D66, 0x0D6F) + span(0x0E50, 0x0E59) +
    span(0x0ED0, 0x0ED9) + span(0x0F20, 0x0F29) + span(0x1040, 0x1049) +
    span(0x1369, 0x1371) + span(0x17E0, 0x17E9) + span(0x1810, 0x1819) +
    span(0xFF10, 0xFF19) + span(0x1D7CE, 0x1D7FF) +
    # Letter numbers.
    span(0x16EE, 0x16F0) + span(0x2160, 0x2183) + [0x3007] + span(0x3021, 0x3029) +
    span(0x3038, 0x303A) + [0x1034A] +
    # Turned iota and the parenthesized and circled Latin letters.
    [0x2129] + span(0x249C, 0x24E9) +
    # Thai vowel signs, and the iota subscript.
    [0x0E31] + span(0x0E34, 0x0E3A) + span(0x0E47, 0x0E4E) + [0x0345]
)
LETTER_REMOVED = [0x0E2F, 0x0E46]
LETTER_RANGES = [(0x3400, 0x4CFF), (0x4E00, 0x9EFF), (0xAC00, 0xD7A3),
                 (0x20000, 0x2A5FF), (0x2F800, 0x2F9FF)]
LETTER_LIMIT = 0x30000

GRAPHIC_RANGES = [(0x3400, 0x4CFF), (0x4E00, 0x9EFF), (0xAC00, 0xD6FF), (0xE000, 0xF9FF),
                  (0x20000, 0x2A5FF), (0xF0000, 0xFFEFF),
                  (0x0100, 0x01FF), (0x1500, 0x15FF), (0x2200, 0x22FF), (0x2500, 0x25FF),
                  (0x2800, 0x2AFF), (0xFC00, 0xFCFF), (0x100000, 0x10EFFF)]

# General categories of Unicode 3.2 that later versions changed (only the
# changes that move a character into or out of the letter class matter).
CATEGORY_3_2 = {
    0x02B9: 'Sk', 0x02BA: 'Sk', 0x02EC: 'Sk', 0x0374: 'Sk',
    0x1885: 'Lo', 0x1886: 'Lo', 0x2132: 'So', 0x2183: 'Nl', 0x10341: 'Lo',
}
for c in range(0x02C6, 0x02D0):
    CATEGORY_3_2[c] = 'Sk'

# Case mappings of Unicode 3.2 that later versions changed.  The lunate sigma
# got a capital of its own in 4.0; before that it mapped like the sigma.  The
# Deseret maps cover the whole block U+10400..U+1044F.
UPPER_3_2 = {0x03F2: 0x03A3, 0x1044E: 0x10426, 0x1044F: 0x10427}
FOLD_3_2 = {0x03F2: 0x03C3, 0x10426: 0x1044E, 0x10427: 0x1044F}

# ---------------------------------------------------------------------------

def parse_lines(path):
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            if line:
                yield [x.strip() for x in line.split(';')]


def read_ages(ucd):
    old = set()
    for fields in parse_lines(os.path.join(ucd, 'DerivedAge.txt')):
        major, minor = (int(x) for x in fields[1].split('.')[:2])
        if (major, minor) > (3, 2):
            continue
        r = fields[0]
        if '..' in r:
            lo, hi = (int(x, 16) for x in r.split('..'))
        else:
            lo = hi = int(r, 16)
        old.update(range(lo, hi + 1))
    return old


def read_unicode_data(ucd, old):
    """Category and simple upper-case mapping of every character assigned in 3.2."""
    category, upper = {}, {}
    first = None
    with open(os.path.join(ucd, 'UnicodeData.txt'), encoding='utf-8') as f:
        for line in f:
            fields = line.rstrip('\n').split(';')
            c = int(fields[0], 16)
            name = fields[1]
            if name.endswith(', First>'):
                first = c
                continue
            cps = range(first, c + 1) if name.endswith(', Last>') else [c]
            for cp in cps:
                if cp in old:
                    category[cp] = fields[2]
            if fields[12] and c in old:
                upper[c] = int(fields[12], 16)
    for c, cat in CATEGORY_3_2.items():
        assert c in category, hex(c)
        category[c] = cat
    return category, upper


def read_folding(ucd):
    fold = {}
    for fields in parse_lines(os.path.join(ucd, 'CaseFolding.txt')):
        if fields[1] in ('C', 'S'):
            fold[int(fields[0], 16)] = int(fields[2], 16)
    return fold


def case_map(raw, old, overrides):
    m = {c: t for c, t in raw.items() if c in old and t in old and c != t}
    m.update(overrides)
    return m

# ---------------------------------------------------------------------------

def merge(ranges):
    out = []
    for lo, hi in sorted(ranges):
        if out and lo <= out[-1][1] + 1:
            out[-1] = (out[-1][0], max(out[-1][1], hi))
        else:
            out.append((lo, hi))
    return out


def class_table(members, given):
    for lo, hi in given:
        missing = [c for c in range(lo, hi + 1) if c not in members]
        if missing:
            sys.exit('range %X..%X is not wholly in the class (%X)' % (lo, hi, missing[0]))
    covered = lambda c: any(lo <= c <= hi for lo, hi in given)
    pages = {}
    for c in sorted(members):
        if not covered(c):
            pages.setdefault(c >> 8, []).append(c & 0xFF)
    ranges = list(given)
    lists = {}
    for page, lows in sorted(pages.items()):
        if len(lows) == 256:
            ranges.append((page << 8, (page << 8) | 0xFF))
        else:
            lists[page] = encode_bytes(lows)
    return merge(ranges), lists


def encode_bytes(lows):
    """Ascending byte list: b alone, or b, 0, e for b..e."""
    out = []
    i = 0
    while i < len(lows):
        j = i
        while j + 1 < len(lows) and lows[j + 1] == lows[j] + 1:
            j += 1
        if j - i >= 2:
            out += [lows[i], 0, lows[j]]
        else:
            out += lows[i:j + 1]
        i = j + 1
    return out


def decode_check(ranges, lists, members, limit):
    """Walks the emitted tables the way the lookup does and compares."""
    def lookup(c):
        for lo, hi in ranges:
            if lo <= c <= hi:
                return True
        data = lists.get(c >> 8)
        if not data:
            return False
        low = c & 0xFF
        i = 0
        while i < len(data):
            b = data[i]
            if i + 2 < len(data) and data[i + 1] == 0:
                if b <= low <= data[i + 2]:
                    return True
                if low < b:
                    return False
                i += 3
            else:
                if b == low:
                    return True
                if low < b:
                    return False
                i += 1
        return False
    for c in range(limit):
        if lookup(c) != (c in members):
            sys.exit('table check failed at %X' % c)


def cross_check(letters, graphic):
    """Python keeps a Unicode 3.2 database of its own (for IDNA); when it is
    there, the classes built from the cut-back database must agree with it."""
    try:
        from unicodedata import ucd_3_2_0 as ucd
    except ImportError:
        return
    for c in range(0x110000):
        cat = ucd.category(chr(c))
        letter = (cat[0] == 'L' or c in LETTER_ADDED) and c not in LETTER_REMOVED and c < LETTER_LIMIT
        if letter != (c in letters):
            sys.exit('letter class differs from Python\'s 3.2 database at %X' % c)
        if (cat not in ('Cn', 'Cc', 'Cs', 'Zl', 'Zp')) != (c in graphic):
            sys.exit('graphic class differs from Python\'s 3.2 database at %X' % c)


def case_runs(m):
    """Runs {first, last, delta, step}: step 1 maps every code point of the
    run, step 2 every other one starting at first."""
    runs = []
    for c in sorted(m):
        d = m[c] - c
        if runs:
            first, last, delta, step = runs[-1]
            if delta == d:
                if step == 1 and c == last + 1:
                    runs[-1] = (first, c, d, 1)
                    continue
                if first == last and c == last + 2:
                    runs[-1] = (first, c, d, 2)
                    continue
                if step == 2 and first != last and c == last + 2:
                    runs[-1] = (first, c, d, 2)
                    continue
        runs.append((c, c, d, 1))
    for c in range(0x110000):
        want = m.get(c, c)
        got = c
        for first, last, delta, step in runs:
            if first <= c <= last and (c - first) % step == 0:
                got = c + delta
                break
        if got != want:
            sys.exit('case run check failed at %X' % c)
    return runs

# ---------------------------------------------------------------------------

def emit_class(out, name, ranges, lists):
    out.append('const CodeRange %sRanges[] = {' % name)
    for lo, hi in ranges:
        out.append('    {0x%05X, 0x%05X},' % (lo, hi))
    out.append('};')
    out.append('')
    out.append('const std::uint8_t %sBytes[] = {' % name)
    index = []
    offset = 0
    for page, data in sorted(lists.items()):
        index.append((page, len(data), offset))
        offset += len(data)
        out.append('    // page %03X' % page)
        for i in range(0, len(data), 16):
            out.append('    ' + ' '.join('%d,' % b for b in data[i:i + 16]))
    out.append('};')
    out.append('')
    out.append('const PageList %sPages[] = {' % name)
    for page, length, off in index:
        out.append('    {0x%03X, %d, %d},' % (page, length, off))
    out.append('};')
    out.append('')
    out.append('}  // namespace')
    out.append('')
    out.append('const CharClassTable %sClass = {' % name)
    out.append('    %sRanges, sizeof(%sRanges) / sizeof(%sRanges[0]),' % (name, name, name))
    out.append('    %sPages, sizeof(%sPages) / sizeof(%sPages[0]),' % (name, name, name))
    out.append('    %sBytes,' % name)
    out.append('};')
    out.append('')
    out.append('namespace {')
    out.append('')


def emit_runs(out, name, runs):
    out.append('const CaseRun %sRunData[] = {' % name)
    for first, last, delta, step in runs:
        out.append('    {0x%05X, 0x%05X, %d, %d},' % (first, last, delta, step))
    out.append('};')
    out.append('')
    out.append('}  // namespace')
    out.append('')
    out.append('const CaseRunTable %sRuns = {%sRunData, sizeof(%sRunData) / sizeof(%sRunData[0])};'
               % (name, name, name, name))
    out.append('')
    out.append('namespace {')
    out.append('')


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument('--ucd', default='/usr/share/unicode')
    ap.add_argument('--out', default=os.path.join(here, '..', 'base', 'text', 'UnicodeTables.cpp'))
    args = ap.parse_args()

    old = read_ages(args.ucd)
    category, upper_raw = read_unicode_data(args.ucd, old)
    fold_raw = read_folding(args.ucd)

    letters = {c for c, cat in category.items() if cat[0] == 'L'}
    letters |= set(LETTER_ADDED)
    letters -= set(LETTER_REMOVED)
    letters = {c for c in letters if c < LETTER_LIMIT}
    missing = [c for c in LETTER_ADDED if c not in category]
    if missing:
        sys.exit('added letter %X is not assigned in 3.2' % missing[0])

    graphic = {c for c, cat in category.items() if cat not in ('Cc', 'Cs')}
    graphic -= {0x2028, 0x2029}

    cross_check(letters, graphic)

    letter_ranges, letter_lists = class_table(letters, LETTER_RANGES)
    graphic_ranges, graphic_lists = class_table(graphic, GRAPHIC_RANGES)
    decode_check(letter_ranges, letter_lists, letters, 0x110000)
    decode_check(graphic_ranges, graphic_lists, graphic, 0x110000)

    upper = case_map(upper_raw, old, UPPER_3_2)
    fold = case_map(fold_raw, old, FOLD_3_2)
    upper_runs = case_runs(upper)
    fold_runs = case_runs(fold)

    out = [
        '// Generated by tools/gen_unicode_tables.py from the Unicode Character',
        '// Database, cut back to Unicode 3.2.  Do not edit; run the tool again.',
        '',
        '#include "base/text/UnicodeTables.h"',
        '',
        'namespace os::unicode {',
        '',
        'namespace {',
        '',
    ]
    emit_class(out, 'letter', letter_ranges, letter_lists)
    emit_class(out, 'graphic', graphic_ranges, graphic_lists)
    emit_runs(out, 'upper', upper_runs)
    emit_runs(out, 'fold', fold_runs)
    out.append('}  // namespace')
    out.append('')
    out.append('}  // namespace os::unicode')
    text = '\n'.join(out) + '\n'
    text = text.replace('namespace {\n\n}  // namespace\n\n', '')
    with open(args.out, 'w', encoding='utf-8') as f:
        f.write(text)
    print('%s: %d letter ranges, %d letter pages, %d graphic ranges, %d graphic pages, '
          '%d upper runs, %d fold runs' % (os.path.normpath(args.out), len(letter_ranges),
                                           len(letter_lists), len(graphic_ranges), len(graphic_lists),
                                           len(upper_runs), len(fold_runs)))


if __name__ == '__main__':
    main()
