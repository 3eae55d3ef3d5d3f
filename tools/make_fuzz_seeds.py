#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets that read text, catalogues,
archives, settings, skin files, paths, hand-over records, exchange-file fields, the skin image index cache, lane picture names, NMEA-0183 sentences, Android GPS logs, the receivers' byte streams (NMEA-0183 and SiRF binary) and the route demo's record file: small valid files and damaged forms of them,
archives, settings, skin files, paths, hand-over records, exchange-file fields, the skin image index cache, lane picture names, NMEA-0183 sentences, Android GPS logs, the receivers' byte streams (NMEA-0183 and SiRF binary), gpsd's JSON reports and the records of a speed-camera database: small valid files and damaged forms of them,
so that a short fuzz run starts from inputs that reach deep into each reader.

Usage: python3 tools/make_fuzz_seeds.py   (from anywhere; rewrites the seeds it owns)
"""
import io
import math
import os
import struct
import zipfile
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
TEXT_TESTDATA = os.path.join(ROOT, "base", "text", "testdata")
# Each target's seed corpus lies beside its source, in testdata/<target>/.
FOLDERS = {
    "lexer_fuzz": "base/text",
    "mofile_fuzz": "base/text",
    "xmlreader_fuzz": "base/text",
    "svg_fuzz": "graphics/codecs",
    "path_fuzz": "base/files",
    "settingsfile_fuzz": "base/settingsfile",
    "zipreader_fuzz": "base/streams",
    "instance_record_fuzz": "app/window",
    "exchangefield_fuzz": "tracks/exchange",
    "textlayout_fuzz": "graphics/text",
    "skinfile_fuzz": "skin/skinfile",
    "skinindexcache_fuzz": "skin/package",
    "skinobject_fuzz": "render/draw",
    "lanename_fuzz": "app/route",
    "cardattributes_fuzz": "screens/mapscreen/cards",
    "nmeaparser_fuzz": "gps",
    "androidgpslog_fuzz": "gps/android",
    "nmeareceiver_fuzz": "gps/receiver",
    "sirfreceiver_fuzz": "gps/receiver",
    "comdetected_fuzz": "gps/serial",
    "detectedsources_fuzz": "gps/source",
    "routedemo_fuzz": "gps/demo",
    "gpsdreports_fuzz": "platform",
    "connectionuri_fuzz": "base/system",
    "speedcam_records_fuzz": "proto/speedcam",
}


def write(target, name, data):
    folder = os.path.join(ROOT, FOLDERS[target], "testdata", target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- Translation catalogues ----------------------------------------------------

def mo_hash(key):
    h = 0
    for c in key:
        if c == 0:
            break
        h = ((h << 4) + c) & 0xFFFFFFFF
        g = h & 0xF0000000
        if g:
            h = (h ^ (g >> 24)) & 0x0FFFFFFF
    return h


def mo_file(entries, hash_size=0, big_endian=False, revision=0, sort=True):
    """entries: (source bytes, translation bytes); the header has source b""."""
    if sort:
        entries = sorted(entries, key=lambda e: e[0])
    n = len(entries)
    order = ">" if big_endian else "<"
    header_size = 28
    orig_table = header_size
    trans_table = orig_table + 8 * n
    hash_offset = trans_table + 8 * n
    strings_at = hash_offset + 4 * hash_size
    blob = b""
    originals, translations = [], []
    for source, _ in entries:
        originals.append((len(source), strings_at + len(blob)))
        blob += source + b"\0"
    for _, translation in entries:
        translations.append((len(translation), strings_at + len(blob)))
        blob += translation + b"\0"
    table = [0] * hash_size
    if hash_size:
        for i, (source, _) in enumerate(entries):
            h = mo_hash(source)
            slot = h % hash_size
            step = 1 + h % (hash_size - 2)
            while table[slot]:
                slot = (slot + step) % hash_size
            table[slot] = i + 1
    out = struct.pack(order + "7I", 0x950412DE, revision, n, orig_table, trans_table,
                      hash_size, hash_offset)
    for length, offset in originals + translations:
        out += struct.pack(order + "2I", length, offset)
    out += b"".join(struct.pack(order + "I", v) for v in table)
    return out + blob


def mo_header(plural):
    return ("Project-Id-Version: seeds\nLanguage: xx\nMIME-Version: 1.0\n"
            "Content-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n"
            "Plural-Forms: " + plural + "\n").encode()


def catalogues():
    two = mo_header("nplurals=2; plural=(n != 1);")
    three = mo_header("nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : "
                      "n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);")
    entries = [
        (b"", two),
        (b"Open", b"Abrir"),
        (b"a", "\u00e0".encode()),
        (b"ctx\x04Open", b"Abrir (ctx)"),
        (b"%d file\0%d files", b"%d ficheiro\0%d ficheiros"),
    ]
    write("mofile_fuzz", "plain.mo", mo_file(entries))
    write("mofile_fuzz", "hashed.mo", mo_file(entries, hash_size=7))
    write("mofile_fuzz", "big_endian.mo", mo_file(entries, big_endian=True))
    write("mofile_fuzz", "three_forms.mo", mo_file(
        [(b"", three), (b"%d file\0%d files", b"%d fajl\0%d fajla\0%d fajlova"),
         (b"Open", "\u041e\u0442\u043a\u0440\u044b\u0442\u044c".encode())], hash_size=5))
    write("mofile_fuzz", "no_plural_rule.mo", mo_file(
        [(b"", b"Content-Type: text/plain; charset=UTF-8\n"), (b"Open", b"Auf")]))
    write("mofile_fuzz", "bad_plural_rule.mo", mo_file(
        [(b"", mo_header("nplurals=2; plural=((n > 1) ? 1 : ;")), (b"Open", b"Auf")]))
    write("mofile_fuzz", "deep_plural_rule.mo", mo_file(
        [(b"", mo_header("nplurals=2; plural=" + "(" * 200 + "n" + ")" * 200 + ";")),
         (b"a", b"b")]))
    write("mofile_fuzz", "unsorted.mo", mo_file(
        [(b"", two), (b"z", b"Z"), (b"a", b"A"), (b"Open", b"O")], sort=False))
    write("mofile_fuzz", "header_only.mo", mo_file([(b"", two)]))
    write("mofile_fuzz", "empty_catalogue.mo", mo_file([]))
    good = mo_file(entries, hash_size=7)
    write("mofile_fuzz", "bad_magic.mo", b"\x12\x34\x56\x78" + good[4:])
    write("mofile_fuzz", "revision_1.mo", mo_file(entries, revision=0x10000))
    write("mofile_fuzz", "truncated_tables.mo", good[:40])
    write("mofile_fuzz", "truncated_strings.mo", good[:-30])
    huge = bytearray(good)
    struct.pack_into("<I", huge, 8, 0x7FFFFFFF)  # entry count
    write("mofile_fuzz", "huge_count.mo", bytes(huge))
    past = bytearray(good)
    struct.pack_into("<2I", past, 28 + 8, 4000, 0xFFFFFF00)  # a string past the end
    write("mofile_fuzz", "string_past_end.mo", bytes(past))
    unterminated = bytearray(good)
    length, offset = struct.unpack_from("<2I", unterminated, 28 + 8)
    struct.pack_into("<I", unterminated, 28 + 8, length + 1)  # runs over its NUL
    write("mofile_fuzz", "unterminated_string.mo", bytes(unterminated))
    bad_hash = bytearray(good)
    hash_offset = struct.unpack_from("<I", bad_hash, 24)[0]
    struct.pack_into("<I", bad_hash, hash_offset, 99)  # names no entry
    write("mofile_fuzz", "bad_hash_slot.mo", bytes(bad_hash))
    write("mofile_fuzz", "empty.mo", b"")


# --- Zip archives --------------------------------------------------------------

def zip_bytes(members, compression=zipfile.ZIP_DEFLATED, comment=b"", force_zip64=False):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression) as z:
        for name, data in members:
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 2, 3, 4, 6))
            info.compress_type = compression
            if name.endswith("/"):
                info.external_attr = 0o40755 << 16 | 0x10
            with z.open(info, "w", force_zip64=force_zip64) as entry:
                entry.write(data)
        z.comment = comment
    return buffer.getvalue()


class Unseekable(io.RawIOBase):
    """Makes zipfile write data descriptors, as streaming zip writers do."""

    def __init__(self):
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.data += b
        return len(b)


def archives():
    text = b"Lorem ipsum dolor sit amet, consectetur adipiscing elit.\n" * 20
    members = [("skin/", b""), ("skin/skin.ini", b"[Skin]\r\nName = Test\r\n"),
               ("skin/images/logo.svg", b"<svg width='4' height='4'><rect width='4' height='4'/></svg>"),
               ("readme.txt", text)]
    write("zipreader_fuzz", "deflated.zip", zip_bytes(members))
    write("zipreader_fuzz", "stored.zip", zip_bytes(members, zipfile.ZIP_STORED))
    write("zipreader_fuzz", "empty_archive.zip", zip_bytes([]))
    write("zipreader_fuzz", "utf8_names.zip",
          zip_bytes([("Stra\u00dfe/\u00e4rger.txt", b"umlaut"), ("\u65e5\u672c.txt", b"cjk")]))
    write("zipreader_fuzz", "comment.zip", zip_bytes(members[:2], comment=b"PK\x05\x06 not an end" * 3))
    write("zipreader_fuzz", "zip64.zip", zip_bytes(members[1:3], force_zip64=True))
    write("zipreader_fuzz", "bzip2_method.zip", zip_bytes(members[1:2], zipfile.ZIP_BZIP2))
    stream = Unseekable()
    with zipfile.ZipFile(stream, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("voice/config.ini", date_time=(2020, 1, 2, 3, 4, 6)), text)
        z.writestr(zipfile.ZipInfo("voice/a.spx", date_time=(2020, 1, 2, 3, 4, 6)), bytes(range(256)))
    write("zipreader_fuzz", "data_descriptors.zip", bytes(stream.data))

    good = zip_bytes(members)
    write("zipreader_fuzz", "truncated_directory.zip", good[:-30])
    write("zipreader_fuzz", "truncated_data.zip", good[:len(good) // 3])
    end = good.rfind(b"PK\x05\x06")
    wrong = bytearray(good)
    struct.pack_into("<I", wrong, end + 16, len(good) + 100)  # directory offset past the end
    write("zipreader_fuzz", "directory_past_end.zip", bytes(wrong))
    many = bytearray(good)
    struct.pack_into("<2H", many, end + 8, 0xFFFF, 0xFFFF)  # entry counts
    write("zipreader_fuzz", "too_many_entries.zip", bytes(many))
    local = bytearray(good)
    local[0:4] = b"PK\x01\x02"  # the first local header signature
    write("zipreader_fuzz", "bad_local_header.zip", bytes(local))
    sizes = bytearray(good)
    central = good.find(b"PK\x01\x02")
    struct.pack_into("<2I", sizes, central + 20, 0x7FFFFFF0, 0x7FFFFFF0)  # sizes
    write("zipreader_fuzz", "huge_sizes.zip", bytes(sizes))
    flipped = bytearray(zip_bytes([("a.txt", text)]))
    at = flipped.find(b"a.txt") + 5 + 20
    for i in range(at, at + 8):
        flipped[i] ^= 0x5A  # damaged deflate data
    write("zipreader_fuzz", "corrupt_deflate.zip", bytes(flipped))
    write("zipreader_fuzz", "end_record_only.zip", b"PK\x05\x06" + b"\0" * 18)
    write("zipreader_fuzz", "not_a_zip.zip", b"MZ" + bytes(100))


# --- XML -----------------------------------------------------------------------

ZERO_REFERENCES = [
    ("zero_in_quot_reference.xml", b'<wpt name="&quot\0\0\0;">&quot\0\0;</wpt>'),
    ("zero_in_every_reference.xml",
     b"<a v='&lt\0;&gt\0\0;&amp\0;&apos\0\0\0\0;&quot\0;'>&gt\0\0\0\0\0\0;&lt\0;</a>"),
    ("zero_after_reference_name.xml", b"<a>&gt\0;&amp\0\0;x&quot\0;</a>"),
    ("zero_in_attribute_name.xml", b'<z"\0"=z>'),
]


def xml_documents():
    for name in ("waypoints.gpx", "track.gpx", "route.gpx", "bad_attribute.gpx",
                 "bad_nested_text.gpx", "bad_symbol_code.gpx", "bad_unclosed_comment.gpx"):
        with open(os.path.join(TEXT_TESTDATA, name), "rb") as f:
            write("xmlreader_fuzz", name, f.read())
    docs = {
        "declaration_and_comment.xml":
            "<?xml version='1.0' encoding='UTF-8'?>\n<!-- a > b -->\n<!DOCTYPE gpx>\n"
            "<?php echo 1 ?><gpx><wpt lat='1.5' lon=\"-2\"/></gpx>",
        "references.xml":
            "<desc note=\"&lt;&#65;&#x42;&gt;\">Tom &amp; Jerry &lt;3 &#x20AC; &#0; &#; &nbsp; "
            "&&&lt; a & b</desc>",
        "big_character_code.xml": "<a>&#70000; &#xFFFFFFFFFFFF;</a>",
        "quoted_names.xml": "<e 'single name'=v \"double\"='x' plain=word/>",
        "escapes_in_values.xml": "<link href=\"C:\\\\x0041\\n\\t\\101\" alt='\\u00e4'/>",
        "bad_escape.xml": "<link href=\"C:\\xfiles\">",
        "utf8.xml": "<name>\u00c4rger \u65e5\u672c \U0001F600</name>",
        "malformed.xml": "<a b><a =1><a/x></><?'x'?><=a><<a></a",
        "unclosed.xml": "<gpx><trk><name>never closed",
        "text_with_child.xml": "<name>x<b>y</b></name>",
    }
    for name, text in docs.items():
        write("xmlreader_fuzz", name, text)
    write("xmlreader_fuzz", "bad_utf8.xml", b"<a v='\xc3\x28 \xf8\x88\x80\x80\x80'>\xff\xfe</a>")
    # Transform lists: the last transform of a list applies first.
    write("svg_fuzz", "transform_lists.svg",
          '<svg viewBox="0 0 64 48"><g transform="translate(4 4) scale(2)"><rect width="10" height="6"/>'
          '<circle cx="20" cy="4" r="3"/></g><g transform="scale(0.5) translate(20 60), matrix(1 0 0 1 1 1)">'
          '<polygon points="0,30 20,0 40,30"/></g><g transform="translate(1) rotate(4) scale(3)">'
          '<rect width="1" height="1"/></g></svg>')
    for name, data in ZERO_REFERENCES:
        write("xmlreader_fuzz", name, data)
        write("svg_fuzz", name.replace(".xml", ".svg"),
              b'<svg viewBox="0 0 10 10"><rect width="10" height="10" fill="' +
              data.replace(b"<", b"").replace(b">", b"").replace(b'"', b"'") + b'"/>' + data + b"</svg>")


# --- Settings files --------------------------------------------------------------

def settings_files():
    files = {
        "every_kind.ini": "N = 12\r\nB = 1\r\nT = plain text\r\nP = \\Storage Card\\100%25 maps\r\n"
                          "U = 18446744073709551615\r\nY = PBAAFK\r\nL = [0] first\r\nL = [3] a]b\r\n",
        "escaped.ini": "T = %20both%20\r\nP = x%0D%0AN = 2%0D%0A [y]%20\r\nT = 50%25\r\n",
        "legacy_values.ini": "T = %d.%m.%Y 50%\r\nP = http://host/a%20b?c=%2F%3a\r\nT = %E4%C3\r\n",
        "malformed_lists.ini": "L = [4000000] huge\r\nL = [] empty tag\r\nL = [1 unclosed\r\n"
                               "L = untagged\r\nL = [x] word\r\nL = [2] ok\r\nN = twelve\r\nN = 12abc\r\n",
        "unknown_lines.ini": "Zeta = kept\r\nnot a setting line\r\n= no key\r\nN=3\r\n  B  =  0  \r\n",
        "lf_only.ini": "N = -2147483648\nB = yes\nU = -1\nY = zz\n",
        "cr_only.ini": "N = 7\rT = a\rL = [1] b\r",
        "utf8.ini": "T = \u00c4rger \u65e5\u672c \U0001F600\r\n\u00c4 = 1\r\n",
        "duplicates.ini": "N = 1\r\nN = 2\r\nL = [0] a\r\nL = [0] b\r\nL = [7] c\r\n",
        "long_value.ini": "T = " + "x" * 5000 + "\r\nY = " + "AB" * 2000 + "\r\n",
        "empty.ini": "",
    }
    for name, text in files.items():
        write("settingsfile_fuzz", name, text)
    write("settingsfile_fuzz", "bad_utf8.ini", b"T = \xc3\x28\xff\r\nN = 1\x00 2\r\n")
    write("settingsfile_fuzz", "utf16.ini", "\ufeffN = 5\r\nT = wide\r\n".encode("utf-16-le"))
    write("settingsfile_fuzz", "no_final_line_end.ini", b"N = 4\r\nT = end")


# --- Tokenizer and calculator -----------------------------------------------------

def lexer_inputs():
    inputs = {
        "plural_two.txt": "nplurals=2; plural=(n != 1);",
        "plural_three.txt": "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && "
                            "(n%100<10 || n%100>=20) ? 1 : 2);",
        "plural_arabic.txt": "nplurals=6; plural=n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && "
                             "n%100<=10 ? 3 : n%100>=11 ? 4 : 5;",
        "deep_nesting.txt": "plural=" + "(" * 300 + "n" + ")" * 300 + ";",
        "division_by_zero.txt": "plural=n/0; x=n%0;",
        "numbers.txt": "1 -2 3.25 -0.5e10 6.02e23 1e-400 99999999999999999999 0x1F 007 - . -.5 1.e",
        "quoted.txt": "\"plain\" 'single' \"tab\\there\\n\" \"\\x0041\\u00e4\\101\\7\" \"unterminated",
        "bad_escape.txt": "\"\\xZZ\"",
        "comments.txt": "a // comment to the end\r\nb /* not a block */ c\n// last",
        "words.txt": "\u00c4rger \u65e5\u672c \U0001F600 word_with-marks a.b:c",
        "line_ends.txt": "a\r\nb\rc\n\n\r\r\nd",
        "long_word.txt": "w" * 6000 + " \"" + "q" * 6000 + "\"",
    }
    for name, text in inputs.items():
        write("lexer_fuzz", name, text)
    write("lexer_fuzz", "bad_utf8.txt", b"ok \xc3\x28 \xe2\x82 \xf0\x9f\x98 \xff \xed\xa0\x80")
    write("lexer_fuzz", "control_bytes.txt", bytes(range(0, 40)))


# --- Paths and wildcard patterns -----------------------------------------------------

def path_inputs():
    # The target takes UTF-16LE units: the first half is the pattern, the
    # second half the name.
    pairs = {
        "extension.bin": ("*.ym7", "a.ym7"),
        "fold.bin": ("*.YM7", "a.ym7"),
        "separator.bin": ("*\\b", "a\\b"),
        "sets.bin": ("[a-c]x[!]]", "bx]yzabcd"),
        "negated_set.bin": ("[^a-c]x", "dx\\..\\"),
        "unterminated_set.bin": ("[ab", "[ab"),
        "leading_period.bin": ("a\\*", "a\\."),
        "question.bin": ("a?b", "a\\b"),
        "umlaut.bin": ("\u00c4*", "\u00e4p"),
        "many_stars.bin": ("*a" * 12 + "*b", "a" * 26),
        "stars_and_sets.bin": ("*[a-z]*?*\\*.*", "abc\\def\\g.h.i"),
        "drive.bin": ("X:\\*", "x:\\a"),
        "dots.bin": ("\\..\\a\\.\\", "\\\\a\\\\b\\\\c\\"),
        "spaces.bin": ("  \\a\\ ", " a\\b\\\\ "),
    }
    for name, (pattern, text) in pairs.items():
        write("path_fuzz", name, (pattern + text).encode("utf-16-le"))
    write("path_fuzz", "zero_units.bin", "*\0a\0\\\0?b\0".encode("utf-16-le"))
    write("path_fuzz", "surrogates.bin", b"\x00\xd8*\x00\x00\xdc\x3d\xd8\x00\xde")
    write("path_fuzz", "odd_length.bin", "*.*x".encode("utf-16-le") + b"\x41")


# --- Hand-over records between instances ----------------------------------------

def instance_record(command, data=b"", message_id=0x6170706D, tag=0x79617630, length=None):
    """The message id, then the record: tag, command, data length, data."""
    if length is None:
        length = len(data)
    return struct.pack("<4I", message_id, tag, command, length) + data


def instance_records():
    write("instance_record_fuzz", "activate.bin", instance_record(65))
    write("instance_record_fuzz", "hide.bin", instance_record(66))
    write("instance_record_fuzz", "map_path.bin",
          instance_record(54, "\\Storage Card\\Maps\\europe.ym7\0".encode("utf-16-le")))
    write("instance_record_fuzz", "language.bin", instance_record(55, struct.pack("<H", 0x0407)))
    write("instance_record_fuzz", "trailing_bytes.bin", instance_record(55, b"\x09\x04", length=1))
    write("instance_record_fuzz", "wrong_id.bin", instance_record(65, message_id=0x6170706E))
    write("instance_record_fuzz", "wrong_tag.bin", instance_record(65, tag=0x30766179))
    write("instance_record_fuzz", "short_record.bin", instance_record(65)[:15])
    write("instance_record_fuzz", "length_past_data.bin", instance_record(54, b"ab\0\0", length=5))
    write("instance_record_fuzz", "negative_length.bin", instance_record(54, b"ab", length=0xFFFFFFFF))


def exchange_lines():
    """The first byte picks the code page (0 system, 1 Cyrillic, 2 Turkish) and
    the decimals; the rest are waypoint and track lines, then the same bytes
    are read as numbers."""
    write("exchangefield_fuzz", "waypoint_english",
          b"\x00W,1,Camp\xD1 north,  55.751200,  37.617300,45123.5,0,1,3,0,65535,,0,0,0,-777,6,0,17\r\n")
    write("exchangefield_fuzz", "waypoint_russian",
          b"\x01W,1,\xCC\xEE\xF1\xEA\xE2\xE0,55.751200,37.617300,,0,1\r\n")
    write("exchangefield_fuzz", "trackpoint_turkish",
          b"\x02  55.7512, 37.6173,0, -777.0,45123.51, 01-Jan-24, 12:00:00\r\n")
    write("exchangefield_fuzz", "escapes_and_zero", b"\x31a\xD1b\xD1\xE9\xE8\x00\xD1,,,\t\r\n,")
    # Float NaN and infinity, then double NaN and the largest double.
    write("exchangefield_fuzz", "nan_and_infinity",
          b"\xE0" + struct.pack("<ff", float("nan"), float("inf"))
          + struct.pack("<dd", float("nan"), 1.7976931348623157e308))


# --- Text layout ----------------------------------------------------------------

def layout_input(text, width=60, height=40, flags=0, limit=0, box=(0, 0), box_mode=5,
                 options=0, x=0, y=0, font=0x5C):
    """Width, height, flags (16 bits), line limit, box width and height, box
    mode, options (hide mode in the low bits, then shadow, outline, widening,
    a reversed rectangle, 1-bit glyphs), x, y, font (advance - 1 in the high
    nibble, line height in the low one); then the text in UTF-16."""
    header = struct.pack("<BBHBBBBBbbB", width, height, flags, limit, box[0], box[1],
                         box_mode, options, x, y, font)
    body = text.encode("utf-16-le", "surrogatepass") if isinstance(text, str) else text
    return header + body


def layout_inputs():
    write("textlayout_fuzz", "banana", layout_input("banana beauty", width=35, limit=2))
    write("textlayout_fuzz", "blank_line", layout_input("abc\r\n\r\ndef\n\nghi", width=50))
    write("textlayout_fuzz", "number", layout_input("pi is 3.14, more or less", width=40,
                                                    flags=0x40 | 0x4))
    write("textlayout_fuzz", "soft_hyphen", layout_input("hy\u00adphen\u00adation", width=30,
                                                         flags=0x1000 | 0x20, options=2))
    write("textlayout_fuzz", "composed", layout_input("Long name\x1bShort\x1fTail\x02mark\x03",
                                                      width=45, limit=1, options=1 | 0x4))
    write("textlayout_fuzz", "hide_when_long", layout_input("Alpha\x1e" "Beta\x1b" "Gamma",
                                                            width=30, flags=0x1000, options=2))
    write("textlayout_fuzz", "inset_box", layout_input("aaa bbb ccc ddd eee fff", width=60,
                                                       box=(20, 12), box_mode=10, options=0x8))
    write("textlayout_fuzz", "box_at_end", layout_input("aaa\r\nbbb ccc", width=50, box=(25, 40),
                                                        box_mode=2))
    write("textlayout_fuzz", "lone_surrogates", layout_input(b"\x00\xd8a\x00\x00\xdc \x00"
                                                             b"\x00\xdc\x00\xd8", width=20))
    write("textlayout_fuzz", "arabic", layout_input("\u0628\u0628\u0628 \u0644\u0627 \u064b",
                                                    width=25, options=0x20))
    write("textlayout_fuzz", "no_line_height", layout_input("aa bb cc", width=15, font=0x50))
    write("textlayout_fuzz", "one_bit_cut", layout_input("abcdefghijklmnop-qrs tu", width=22,
                                                         flags=0x2000 | 0x800, options=0x40 | 0x10))
    write("textlayout_fuzz", "empty", layout_input(""))


# --- Skin files -------------------------------------------------------------------

def skin_names(table):
    """The names of one table of skin/skinfile/SkinNames.cpp or SkinVocabulary.cpp, in order."""
    import re
    for source in ("SkinNames.cpp", "SkinVocabulary.cpp"):
        with open(os.path.join(ROOT, "skin", "skinfile", source), encoding="utf-8") as f:
            text = f.read()
        start = text.find(table)
        if start >= 0:
            body = text[text.index("{", text.index("=", start)) + 1:text.index("};", start)]
            return re.findall(r'u"([^"]*)"', body)
    raise KeyError(table)


def skin_file(night=False):
    """A complete skin file for the icon numbers 3, 5 and 9 that the fuzz target passes."""
    ink, paper = ("white", "black") if night else ("black", "white")
    lines = ["Orvalis Skin Version 2", "", "general", "{"]
    for name in skin_names("kGeneralIntegerNames"):
        lines.append(name + (" 0x80" if "Opacity" in name else " 2"))
    lines += [name + " 3.5" for name in skin_names("kGeneralRealNames")]
    lines += [name + " true" for name in skin_names("kGeneralFlagNames")]
    lines += ["}", "fonts", "{"]
    lines += [name + " 14 false true 1" for name in skin_names("kFontNames")]
    lines += ["}", "colors", "{"]
    lines += ["%s 0x%06X" % (name, (i * 0x2F3B47) & 0xFFFFFF) for i, name in enumerate(skin_names("kColourNames"))]
    lines += ["MyGrey 0x80808080", "}", "pens", "{"]
    lines += [name + " red 6/2" for name in skin_names("kRouteStyleNames")]
    point = " 3 -1 -1 9 5 -1 false true PointLabelFont %s %s false 0 24" % (ink, paper)
    lines += ["}", "polygons", "{", "gray",
              "0x0001 0x000f -1 MyGrey white gray %s %s PolygonLabelFont 0 / none none none 0" % (ink, paper),
              "}", "polylines", "{", "gray",
              "0x0001 0x0004 0x0000 0x0000 dash 6/3 0xF8C848/red/green 1/1 dkgray Font %s %s true gray 0" % (ink, paper),
              "0x0005 0x000a 0x0000 0x0000 dot 4 red/red/red 1 none Font %s %s false gray 0" % (ink, paper),
              "}", "events", "{", "1 32 true", "}", "warns", "{", "1 32", "}",
              "points", "{", "3 5 24", "0x2f00, 0x2f01, 0x2f02" + point, "0x2f10 0x2f1f" + point, "}",
              "brand_points", "{", "Fuel 0x2f01 0x0000" + point, "}",
              "points_stars_rating", "{", "4 0x2f00 0x0000" + point, "}",
              "interface_icons", "{", "interfacepoints 3 5 24 24 FS", "interfacepolygons -1 -1 24 24 NCA",
              "interfacepolylines 9 -1 24 24 NIA", "0x0001, 0x0002 3 -1 24 24 FS", "}",
              "interface_brand_points", "{", "Fuel 0x2f01 0x2f03 3 5 0 1 24 24", "}",
              "images3d", "{", "0x808080", "0x0010 0x0012 0x336699 0x80 5 7", "}",
              "glfogs", "{", "10 90 0xC0C0C0 1 0", "}",
              "gl3dbuildingsopacities", "{", "50 80 0", "}"]
    return "\n".join(lines) + "\n"


def skin_files():
    day = skin_file()
    write("skinfile_fuzz", "day.skin", day)
    write("skinfile_fuzz", "night_crlf.skin", skin_file(night=True).replace("\n", "\r\n"))
    write("skinfile_fuzz", "bom.skin", b"\xef\xbb\xbf" + day.encode("utf-8"))
    write("skinfile_fuzz", "cut_in_section.skin", day[:day.index("pens")+40])
    write("skinfile_fuzz", "bad_utf8.skin", day.replace("# ", "").replace("general\n{", "general # caf\xe9\n{")
          .encode("utf-8").replace(b"caf\xc3\xa9", b"caf\xc3\x28\xff"))
    write("skinfile_fuzz", "long_word.skin", "Orvalis Skin Version 2\n" + "w" * 300 + " {\n}\n")
    write("skinfile_fuzz", "numbers.skin", "0x1F 0X1F -0x10 3.25 -0.5 .5 7. 4294967297 -2147483648 0x 12abc a-b -b\n")
    # Font sizes at the bound and past it.
    write("skinfile_fuzz", "font_sizes.skin",
          day.replace("TinyFont 14 ", "TinyFont 255 ", 1).replace("SmallFont 14 ", "SmallFont 2147483647 ", 1))


# The image index cache as the skin package writes it.  The package's size
# and time and the image-set checksum (bytes 12..27) are left zero: the fuzz
# target writes its own package's over them.
def cache_entry(name="", size=0, offset=0, header=0, resolution=-1, night=None):
    raw = name.encode("utf-16-le")
    out = struct.pack("<B", len(name)) + raw + struct.pack("<IIIi", size, offset, header, resolution)
    if night is None:
        return out + b"\x00"
    return out + b"\x01" + cache_entry(*night)


def cache_table(entries):
    return struct.pack("<I", len(entries)) + b"".join(entries)


def named_image_count():
    with open(os.path.join(ROOT, "graphics", "skin", "NamedImages.inc"), encoding="utf-8") as f:
        return sum(1 for line in f if line.startswith("ORVALIS_NAMED_IMAGE("))


def cache_file(version=4):
    pois = [3, 5, 9]
    # The member of the fuzz target's package: "800x480x32/day.skin", 23 bytes at 49.
    day = ("800x480x32/day.skin", 23, 49, 0, 0)
    body = struct.pack("<I", len(pois)) + b"".join(struct.pack("<I", n) for n in pois)
    body += struct.pack("<I", 2)
    body += struct.pack("<iiiB", 800, 480, 32, 1) + cache_entry(*day) + cache_entry() + cache_entry()
    body += struct.pack("<iiiB", 0, 0, 0, 0) + cache_entry() + cache_entry() + cache_entry()
    body += cache_table([cache_entry("orvalis.skin", 23, 49, 0, -1)])
    named = [cache_entry() for _ in range(named_image_count())]
    named[0] = cache_entry(*day, night=day)
    named[1] = cache_entry(*day)
    body += cache_table(named)
    body += cache_table([cache_entry() for _ in range(47)])
    body += cache_table([cache_entry(*day)])                       # poi groups
    body += cache_table([cache_entry() for _ in pois])             # poi backgrounds
    body += cache_table([])                                        # poi balloons
    body += cache_table([cache_entry(*day), cache_entry(), cache_entry(*day, night=day)])  # poi icons
    body += cache_table([cache_entry(*day)])                       # waypoints
    body += cache_table([cache_entry("flag_de.vgpb", 23, 49, 0, 0)])
    body += cache_table([])                                        # events
    body += cache_table([cache_entry(*day)])                       # textures
    body += cache_table([cache_entry(), cache_entry(*day)])        # map elements
    body += cache_table([cache_entry(*day)])                       # lanes
    head_size = 4 + 8 + 8 + 4 + 4
    return struct.pack("<IQQII", version, head_size + len(body), 0, 0, 0) + body


def skin_index_caches():
    valid = cache_file()
    write("skinindexcache_fuzz", "valid.cache", valid)
    write("skinindexcache_fuzz", "truncated.cache", valid[:len(valid) // 2])
    write("skinindexcache_fuzz", "wrong_version.cache", cache_file(version=3))


def skin_object_seeds():
    """The default package's own skin files, whose icon numbers are those of the
    package the fuzz target loads: read from a built package, when one is given
    in ORVALIS_DEFAULT_SKIN or lies in build/test."""
    package = os.environ.get("ORVALIS_DEFAULT_SKIN",
                             os.path.join(ROOT, "build", "test", "skin", "Orvalis.ys2"))
    if not os.path.exists(package):
        return
    with zipfile.ZipFile(package) as z:
        for name in ("day.skin", "night.skin"):
            write("skinobject_fuzz", name, z.read("800x480x32/" + name))


def lane_names():
    """Names of the skin's lane pictures as the skin index meets them, in
    UTF-16 units: each variant, and the gauge's own pictures and near misses
    that are not lane pictures."""
    names = {
        "plain": "mb_lanes_leftstraight.png",
        "route": "mb_lanes_leftstraight_ourstraight.png",
        "noroute": "mb_lanes_straightright_noroute.png",
        "all": "mb_lanes_utlleftklstraightkrrightutr_ourutr.png",
        "background": "mb_lanes_bg_center.png",
        "progress": "mb_lanes_progress_bg.png",
        "our_alone": "mb_lanes_left_our.png",
        "no_direction": "mb_lanes_.png",
    }
    for name, text in names.items():
        write("lanename_fuzz", name + ".bin", text.encode("utf-16-le"))
    write("lanename_fuzz", "odd_length.bin", "mb_lanes_kl".encode("utf-16-le") + b"\x6b")
    write("lanename_fuzz", "zero_unit.bin", "mb_lanes_kr\0_ourkr".encode("utf-16-le"))


# --- Online point-of-interest values of an object card -----------------------------

def card_attribute_inputs():
    hotel = "\n".join([
        "OBJECT_ID=1234567",
        "BOOKING_URL_ID=https://booking.example/hotel/1234567",
        "STARS_RATING_ID=4",
        "REVIEW_RATING_ID=8.6",
        "REVIEW_VOICES_ID=312",
        "ONLINE_DESCRIPTION_ID=Quiet rooms by the river, breakfast included.",
    ])
    write("cardattributes_fuzz", "hotel", hotel)
    write("cardattributes_fuzz", "hotel_crlf", hotel.replace("\n", "\r\n"))
    write("cardattributes_fuzz", "no_object_id", "STARS_RATING_ID=3\nREVIEW_RATING_ID=7\nREVIEW_VOICES_ID=9")
    # Numbers that are not whole: a letter after the digits, a sign, blanks,
    # too many digits, six stars, an empty value.
    write("cardattributes_fuzz", "not_numbers", "\n".join([
        "OBJECT_ID=12x",
        "STARS_RATING_ID=6",
        "REVIEW_RATING_ID=4.5.1",
        "REVIEW_VOICES_ID= 12",
    ]))
    write("cardattributes_fuzz", "overflow", "OBJECT_ID=4294967296\nSTARS_RATING_ID=0005\nREVIEW_VOICES_ID=4294967295")
    write("cardattributes_fuzz", "empty_values", "OBJECT_ID=\nSTARS_RATING_ID=\nREVIEW_RATING_ID=\nREVIEW_VOICES_ID=")
    write("cardattributes_fuzz", "signed_rating", "OBJECT_ID=7\nREVIEW_RATING_ID=-0.5\nREVIEW_VOICES_ID=1")
    write("cardattributes_fuzz", "long_rating", "OBJECT_ID=7\nREVIEW_RATING_ID=" + "9" * 60 + "." + "1" * 60 +
          "\nREVIEW_VOICES_ID=2")
    write("cardattributes_fuzz", "unicode", "OBJECT_ID=\u0661\u0662\nONLINE_DESCRIPTION_ID=H\u00f4tel \u00e0 la gare\n"
          "BOOKING_URL_ID=https://example.org/\u00e9")
    write("cardattributes_fuzz", "duplicate_keys", "OBJECT_ID=1\nOBJECT_ID=2\nSTARS_RATING_ID=5\nSTARS_RATING_ID=9")


# --- NMEA-0183 sentences ------------------------------------------------------------

def nmea(payload, crlf=True):
    checksum = 0
    for c in payload.encode("ascii"):
        checksum ^= c
    return "$%s*%02X%s" % (payload, checksum, "\r\n" if crlf else "\n")


def nmea_inputs():
    """The first byte: bit 0 lenient, the other bits seed the chunk cuts (0: one chunk)."""
    epoch = "".join(nmea(p) for p in [
        "GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
        "GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1",
        "GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45",
        "GPGSV,2,2,08,15,,120,,24,14,,",
        "GPRMC,123519.00,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W,A",
        "GPVTG,084.4,T,081.3,M,022.4,N,041.5,K,A",
        "GPZDA,123519.00,23,03,1994,00,00",
        "GPGST,123519.00,1.2,0.8,0.6,35.0,0.9,0.7,1.5",
    ])
    multi = "".join(nmea(p) for p in [
        "GNGGA,000001,5130.000,N,00007.000,W,2,14,0.7,35.0,M,47.0,M,1.2,0042",
        "GNGSA,A,3,05,70,201,301,,,,,,,,,1.4,0.7,1.2",
        "GLGSV,1,1,02,70,45,120,40,71,10,300,",
        "BDGSV,1,1,01,201,60,045,38",
        "GAGSV,1,1,01,301,30,270,33",
        "QZGSV,1,1,01,193,80,000,45",
        "GNRMC,000001,A,5130.000,N,00007.000,W,0.0,,010180,,,D",
        "GNGLL,5130.000,N,00007.000,W,000001,A,D",
    ])
    marine = "".join(nmea(p) for p in [
        "HCHDG,98.3,0.0,E,12.6,W",
        "SDDPT,10.5,0.5,100",
        "SDDBT,34.4,f,10.5,M,5.7,F",
        "YXMTW,17.5,C",
        "GPZCD,1.5,+",
        "RTMMF,4807.038,N,01131.000,E,90.0,12.5",
        "GPMMF,4807.038,N,01131.000,E,90.0,12.5",
    ])
    garmin = "".join(nmea(p) for p in [
        "PGRMZ,246,f,3",
        "PGRME,15.0,M,45.0,M,25.0,M",
        "PGRMM,WGS 84",
        "PGRMM,",
        "PGRMT,GPS 12 VER 4.60,P,P,R,R,P,,25,R",
    ])
    gll = nmea("GPGLL,4916.45,N,12311.12,W,225444,A,A")
    damaged = "".join([
        gll[:-4] + gll[-4:-2].lower() + "\r\n",  # lower-case checksum
        "$GPGLL,4916.45,N,12311.12,W,225444,A\r\n",  # no checksum
        "$GPGLL,4916.45,N,12311.12,W,225444,A*00\r\n",  # wrong checksum
        "$GPGGA,1235$GPRMC,12",  # cut by the next start
        "!" + gll[1:],
        "garbage \x01\x02\xff",
        gll,
    ])
    lengths = "".join([
        nmea("GPTXT," + "x" * 244, crlf=False),  # body 250
        nmea("GPTXT," + "x" * 245, crlf=False),  # body 251
        nmea("GPTXT," + "x" * 245),  # body 251, CR LF: too long
        nmea("GPTXT," + "x" * 246, crlf=False),  # body 252
        gll,
    ])
    fields = "".join(nmea(p) for p in [
        "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,54x5.4,M,46.9,M",  # letter in a Real
        "GPGGA,123519,4807.038,N,01131.000,E,12,08",  # FixedInt too long
        "GPGGA,123519,4807.038,N,01131.000,E,1",  # cut after the quality
        "GPGGA,12351,04807.038,NS,1131.000,X,-,-8,.9,1.,M,,,,99999",
        "GPGSA,,,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,"
        "31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50,51,52,53,54,55,56,57,58,59,60,"
        "61,62,63,64,65,66,1.0,2.0,3.0",
        "GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00,14,25,170,00,16,57,208,39",
        "GPGSV,9,9,99999999999,70000,300,70000,300",
        "GPRMC,225446,V,,,,,,,-191194,,,",
        "GPZDA,201530.00,04,07,-2002,-5,00",
    ])
    write("nmeaparser_fuzz", "epoch_one_chunk", b"\x01" + epoch.encode("ascii"))
    write("nmeaparser_fuzz", "epoch_in_pieces", b"\x2b" + epoch.encode("ascii"))
    write("nmeaparser_fuzz", "epoch_strict_pieces", b"\x2a" + epoch.encode("ascii"))
    write("nmeaparser_fuzz", "line_feeds_only", b"\x07" + epoch.replace("\r\n", "\n").encode("ascii"))
    write("nmeaparser_fuzz", "multi_gnss", b"\x03" + multi.encode("ascii"))
    write("nmeaparser_fuzz", "marine", b"\x01" + marine.encode("ascii"))
    write("nmeaparser_fuzz", "garmin", b"\x11" + garmin.encode("ascii"))
    write("nmeaparser_fuzz", "damaged", b"\x01" + damaged.encode("latin-1"))
    write("nmeaparser_fuzz", "lengths", b"\x05" + lengths.encode("ascii"))
    write("nmeaparser_fuzz", "fields_lenient", b"\x01" + fields.encode("ascii"))
    write("nmeaparser_fuzz", "fields_strict", b"\x00" + fields.encode("ascii"))


# --- Android GPS logs ------------------------------------------------------------

def android_line(time, payload):
    return "%s> %s\r\n" % (time, payload)


def android_position(time, form, mask=0x7F, accuracy="10"):
    values = [("UTC", "1715076003"), ("longitude", "13.5"), ("latitude", "52.25"), ("accuracy", accuracy),
              ("altitude", "40"), ("heading", "90"), ("speed", "12.5"), ("cursat", "9"), ("usedsat", "7")]
    if form == 3:
        body = " mask: %d " % mask + " ".join("%s: %s" % v for v in values)
    else:
        head = "\tmask: %d" % mask + (" (5)" if form == 2 else "")
        body = head + "".join("\t%s: %s" % v for v in values)
    return android_line(time, "Position update:" + body)


def android_satellite(time, index, prn, flags):
    return android_line(time, "onGpsSatelliteUpdate: sat: %d, prn: %d, elev: 45.5, azimuth: 120.25, snr: 31, "
                              "flags: %d" % (index, prn, flags))


def android_status(time, seen, used):
    return android_line(time, "onGpsStatusUpdate: satellites : %d, used satellites : %d" % (seen, used))


def android_log_inputs():
    """The first byte: bits 0-2 the demo speed, the rest times 5 the start percentage."""
    drive = android_line("10:00:00@000", "Today: 07 May 2024")
    drive += android_status("10:00:00@100", 4, 3)
    for i, prn in enumerate([5, 12, 70, 80]):
        drive += android_satellite("10:00:00@%03d" % (200 + i), i, prn, 7 if i < 3 else 3)
    for second in range(1, 4):
        drive += android_position("10:00:%02d@000" % second, 1)
    write("androidgpslog_fuzz", "drive", b"\x01" + drive.encode("ascii"))

    forms = "".join(android_position("11:00:%02d@500" % (i + 1), form, mask, accuracy)
                    for i, (form, mask, accuracy) in enumerate(
                        [(1, 7, "10"), (2, 0x17, "60"), (3, 0x7F, "150"), (1, 0, "10"), (2, 1, "-1")]))
    write("androidgpslog_fuzz", "forms", b"\x00" + forms.encode("ascii"))

    damaged = "no mark at all\r\n"
    damaged += android_line("25:00:00@000", "onGpsStatusUpdate: satellites : 1, used satellites : 1")
    damaged += android_line("10:00:00@000", "Position update:\tmask: 7\tUTC: 1")
    damaged += android_line("10:00:00@000", "onGpsSatelliteUpdate: sat: 1, prn: ")
    damaged += android_line("10:00:00@000", "onGpsStatusUpdate: satellites : x, used satellites : 2")
    damaged += "10:00:00@000>\r\n" + "x" * 1500 + "\n"
    damaged += android_status("10:00:01@000", 7, 2)
    write("androidgpslog_fuzz", "damaged", b"\x02" + damaged.encode("ascii"))

    # 200 lines from 50 %: the last 100 are read.
    skip = "".join(android_status("12:00:00@%03d" % (i % 1000), i, 0) for i in range(200))
    write("androidgpslog_fuzz", "start_half", bytes([10 << 3]) + skip.encode("ascii"))


# --- Receiver byte streams -------------------------------------------------------
# The first byte: bit 0 detect-only, the other bits seed the chunk cuts (0: one
# chunk).  The first byte of every chunk moves the receiver's clock.

def nmea_epoch(time, valid=True, date="070524", lat="4807.038,N", lon="01131.000,E"):
    status = "A" if valid else "V"
    return "".join(nmea(p) for p in [
        "GPGGA,%s,%s,%s,1,08,0.9,545.4,M,46.9,M,," % (time, lat, lon),
        "GPGSA,A,3,05,12,,,,,,,,,,,1.8,1.0,1.5",
        "GPGSV,1,1,03,05,40,083,46,12,17,308,41,20,07,344,39",
        "GPRMC,%s,%s,%s,%s,022.4,084.4,%s,003.1,W,A" % (time, status, lat, lon, date),
    ])


def nmea_receiver_inputs():
    drive = "".join(nmea_epoch(t) for t in ["101500", "101501", "101502", "101503"])
    write("nmeareceiver_fuzz", "drive_one_chunk", b"\x00" + drive.encode("ascii"))
    write("nmeareceiver_fuzz", "drive_in_pieces", b"\x2a" + drive.encode("ascii"))
    write("nmeareceiver_fuzz", "detect_only", b"\x01" + drive.encode("ascii"))
    invalid = nmea_epoch("120000") + "".join(nmea_epoch("12000%d" % k, valid=False) for k in range(1, 4))
    write("nmeareceiver_fuzz", "invalid_epochs", b"\x00" + invalid.encode("ascii"))
    midnight = nmea_epoch("235959", date="311223") + "".join(nmea(p) for p in [
        "GPGGA,000000.50,4807.038,N,01131.000,E,2,08,0.9,545.4,M,46.9,M,1.2,0042",
        "GPGGA,000001,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
    ])
    write("nmeareceiver_fuzz", "midnight", b"\x00" + midnight.encode("ascii"))
    multi = "".join(nmea(p) for p in [
        "GNGGA,000001,5130.000,N,00007.000,W,2,14,0.7,35.0,M,47.0,M,1.2,0042",
        "GNGSA,A,3,05,70,201,301,193,,,,,,,,1.4,0.7,1.2",
        "GPGSV,2,1,05,05,40,083,46,12,17,308,41,20,07,344,39,24,10,100,30",
        "GPGSV,2,2,05,25,,120,",
        "GLGSV,1,1,02,70,45,120,40,71,10,300,",
        "BDGSV,1,1,01,201,60,045,38",
        "GAGSV,1,1,01,301,30,270,33",
        "QZGSV,1,1,01,193,80,000,45",
        "GNRMC,000001,A,5130.000,N,00007.000,W,0.0,,010180,,,D",
        "GNGLL,5130.000,N,00007.000,W,000002,A,D",
    ])
    write("nmeareceiver_fuzz", "multi_gnss", b"\x00" + multi.encode("ascii"))
    marine = "".join(nmea(p) for p in [
        "GPGGA,080000,,,,,1,05,1.1,,,,,,",
        "HCHDG,98.3,0.0,E,12.6,W",
        "SDDPT,10.5,0.5,100",
        "SDDBT,34.4,f,10.5,M,5.7,F",
        "YXMTW,17.5,C",
        "RTMMF,4807.038,N,01131.000,E,90.0,12.5",
        "PGRMZ,246,f,3",
        "PGRME,15.0,M,45.0,M,25.0,M",
        "GPGGA,080001,,,,,1,05,1.1,,,,,,",
    ])
    write("nmeareceiver_fuzz", "marine", b"\x00" + marine.encode("ascii"))
    garbage = "garbage \x01\x02\xff$GPGGA,1235" + nmea_epoch("090000")[5:] + nmea_epoch("090001")
    write("nmeareceiver_fuzz", "garbage", b"\x00" + garbage.encode("latin-1"))


def sirf_frame(payload):
    checksum = sum(payload) & 0x7FFF
    return b"\xa0\xa2" + struct.pack(">H", len(payload) & 0x7FFF) + payload + \
        struct.pack(">H", checksum) + b"\xb0\xb3"


def sirf_navigation(lat, lon, height, mode=4, week=1292, tow=12345678, velocity=(0, 0, 8)):
    a = 6378137.0
    e2 = 0.00669437999014133
    phi = math.radians(lat)
    lam = math.radians(lon)
    n = a / math.sqrt(1 - e2 * math.sin(phi) ** 2)
    x = (n + height) * math.cos(phi) * math.cos(lam)
    y = (n + height) * math.cos(phi) * math.sin(lam)
    z = (n * (1 - e2) + height) * math.sin(phi)
    return bytes([2]) + struct.pack(">iiihhhBBBHIB", round(x), round(y), round(z), *velocity,
                                    mode, 5, 0, week, tow, 9) + bytes(range(1, 13))


def sirf_tracker(satellites):
    payload = bytes([4]) + struct.pack(">HIB", 1292, 12345678, len(satellites))
    for prn, state in satellites:
        payload += bytes([prn, 60, 90, 0xBF, state]) + bytes([40 + k for k in range(10)])
    return payload


def sirf_inputs():
    frames = [sirf_frame(sirf_navigation(48.1 + k * 0.001, 11.5, 540, tow=12345678 + 100 * k)) for k in range(3)]
    tracker = sirf_frame(sirf_tracker([(5, 0x81), (12, 0x80), (70, 0x81), (0, 0), (20, 0x81)]))
    stream = b"".join(frames) + tracker
    write("sirfreceiver_fuzz", "navigation_one_chunk", b"\x00" + stream)
    write("sirfreceiver_fuzz", "navigation_in_pieces", b"\x2a" + stream)
    write("sirfreceiver_fuzz", "detect_only", b"\x01" + stream)
    modes = b"".join(sirf_frame(sirf_navigation(-33.9, 151.2, 58, mode=m)) for m in [0, 1, 5, 7, 0x86])
    write("sirfreceiver_fuzz", "modes", b"\x00" + modes)
    good = sirf_frame(sirf_navigation(0, 0, 0))
    bad_checksum = bytearray(sirf_frame(b"\x29\x01\x02"))
    bad_checksum[-3] ^= 1
    bad_end = sirf_frame(b"\x29\x01\x02")[:-1] + b"\xb2"
    damaged = (b"\x00\xb0\xb3\xa0" + bytes(bad_checksum) + bad_end + b"\xa0\xa2\x07\xf8" +
               b"\xa0" + good + sirf_frame(b"") + sirf_frame(b"\x02\x00\x01") +
               sirf_frame(b"\x04\x00\x00\x00\x00\x00\x00\x05\x01"))
    write("sirfreceiver_fuzz", "damaged", b"\x00" + damaged)


def com_detected_inputs():
    line = "COM ports: COM%d%s, protocol %s%sbitrate %d bps, method '%s'"
    write("comdetected_fuzz", "passive", line % (3, "", "NMEA-0183", " ", 4800, "Passive"))
    write("comdetected_fuzz", "display_form", line % (1, "(/dev/ttyUSB0)", "SiRF binary", "\n", 57600, "Aggressive"))
    write("comdetected_fuzz", "stored_list", ";".join([
        line % (2, "", "NMEA-0183", " ", 9600, "Aggressive"),
        "Operating system (GPS API):",
        line % (0, "", "", " ", 115200, "Passive"),
    ]))
    write("comdetected_fuzz", "long_name", line % (7, "", "N" * 100, " ", 38400, ""))
    write("comdetected_fuzz", "broken", "COM ports: COM-5, protocol bitrate  bps, method")


def detected_sources():
    com = "COM ports: COM3, protocol NMEA-0183 bitrate 4800 bps, method 'Passive'"
    write("detectedsources_fuzz", "three", com + ";Operating system (GPS API);Demo track")
    write("detectedsources_fuzz", "trailing", com + ";")
    write("detectedsources_fuzz", "ends_early", "Demo track;;" + com)
    write("detectedsources_fuzz", "unknown", "Remote API: x;Nobody;COM ports;demo track")
    write("detectedsources_fuzz", "display_form", com.replace(" bitrate", "\nbitrate") + ";\u00e9:;:")


# --- Route demo records ----------------------------------------------------------
# RouteDemo.bin: 24-byte little-endian records (x, y, value word, speed, sharp
# turn, slow point, no signal, metres and bearing to the next point).

def route_demo_record(x, y, value=0, speed=50, sharp=0, slow=0, silent=0, length=0.0, bearing=0.0):
    return struct.pack("<iiIBBBBff", x, y, value, speed, sharp, slow, silent, length, bearing)


def route_demo_inputs():
    route = (route_demo_record(1000, 2000, 0xDEADBEEF, 50, 0, 0, 0, 100.0, 90.0) +
             route_demo_record(6359, 2000, 7, 5, 1, 1, 0, 150.0, 0.0) +
             route_demo_record(6359, 10038, 0x80000000, 255, 1, 0, 1, 100.0, 270.0) +
             route_demo_record(1000, 10038, 0, 29, 0, 1, 1))
    write("routedemo_fuzz", "route", route)
    good = route_demo_record(-5, 7, 3, 30, 0, 0, 0, 12.5, 359.5)
    damaged = (good + route_demo_record(0, 0, speed=4, length=10.0) +
               route_demo_record(0, 0, sharp=2, length=10.0) +
               route_demo_record(0, 0, length=float("nan")) +
               route_demo_record(0, 0, length=-1.0) +
               route_demo_record(0, 0, length=6.0e7) +
               route_demo_record(0, 0, length=10.0, bearing=360.0) +
               route_demo_record(0, 0, length=10.0, bearing=float("inf")) + good)
    write("routedemo_fuzz", "damaged", damaged)
    write("routedemo_fuzz", "cut_short", good + good[:12])
    write("routedemo_fuzz", "empty", b"")
# --- gpsd's JSON reports ----------------------------------------------------
# Each seed is a stream of report lines as the daemon writes them; the first
# byte of a line also moves the fuzz target's clock.

def gpsd_satellites(count, used_every=2):
    items = []
    for i in range(count):
        items.append('{"PRN":%d,"el":%.1f,"az":%.1f,"ss":%.1f,"used":%s,"gnssid":0,"svid":%d}'
                     % (i + 1, (i * 7) % 90, (i * 37) % 360, 20 + i, "true" if i % used_every == 0 else "false", i + 1))
    return ",".join(items)


def gpsd_sky(count, dops=True):
    dop = '"xdop":1.51,"ydop":1.43,"vdop":2.10,"tdop":2.61,"hdop":1.30,"gdop":6.56,"pdop":2.50,' if dops else ""
    return '{"class":"SKY","device":"/dev/pts/1",%s"satellites":[%s]}' % (dop, gpsd_satellites(count))


def gpsd_tpv(mode, second, lat="48.117366667", lon="11.516666667", extra=""):
    return ('{"class":"TPV","device":"/dev/pts/1","mode":%d,"time":"2026-06-14T23:56:%02d.250Z","ept":0.005,'
            '"lat":%s,"lon":%s,"altHAE":592.3,"altMSL":545.4,"track":84.4,"magvar":-3.1,"speed":11.524%s}'
            % (mode, second, lat, lon, extra))


def gpsd_report_inputs():
    devices = ('{"class":"DEVICES","devices":[{"class":"DEVICE","path":"/dev/pts/1",'
               '"activated":"2026-06-14T23:56:00.565Z","native":0,"bps":4800,"parity":"N","stopbits":1,"cycle":1.00}]}')
    session = [
        '{"class":"VERSION","release":"3.22","rev":"3.22","proto_major":3,"proto_minor":14}',
        devices,
        '{"class":"WATCH","enable":true,"json":true,"nmea":false,"raw":0,"scaled":false}',
    ]
    for k in range(4):
        session.append(gpsd_sky(8))
        session.append(gpsd_tpv(3 if k else 2, 10 + k, extra=',"status":2' if k == 3 else ""))
    write("gpsdreports_fuzz", "session", "\n".join(session) + "\n")
    forms = [
        gpsd_tpv(0, 1), gpsd_tpv(1, 2), gpsd_tpv(2, 3, lat="-33.9", lon="151.2"),
        gpsd_tpv(3, 4, lat="1e308", lon="-1e308"), gpsd_tpv(3, 5, lat="95.5", lon="200.25"),
        '{"class":"TPV","mode":3}', '{"class":"TPV","device":"/dev/pts/1","mode":3,"time":"9999-99-99T99:99:99Z"}',
        '{"class":"TPV","mode":3,"time":"1970-01-01T00:00:00.000Z","lat":0,"lon":0,"speed":1e40,"track":-1e39}',
        '{"class":"TPV","mode":2,"status":2,"lat":55.5,"lon":-3.25,"magvar":"x"}',
    ]
    write("gpsdreports_fuzz", "position_forms", "\n".join(forms) + "\n")
    skies = [gpsd_sky(0), gpsd_sky(1, dops=False), gpsd_sky(12), gpsd_sky(20),
             '{"class":"SKY","satellites":[{"PRN":-5,"el":-200,"az":720,"ss":-1,"used":true}]}',
             '{"class":"SKY","hdop":1e39,"vdop":-0.0,"satellites":[]}']
    write("gpsdreports_fuzz", "sky_forms", "\n".join(skies) + "\n")
    device_forms = ['{"class":"DEVICES","devices":[]}', devices,
                    '{"class":"DEVICE","path":"/dev/pts/1","activated":0}',
                    '{"class":"DEVICE","path":"/dev/pts/1","driver":"NMEA0183","activated":"2026-06-14T23:56:00.885Z"}']
    write("gpsdreports_fuzz", "devices", "\n".join(device_forms) + "\n")
    tpv = gpsd_tpv(3, 7)
    damaged = [tpv[:40], tpv[:-1], tpv + tpv, '{"class":"TPV"', '{"class":"SKY","satellites":[{"PRN":1,',
               '{"class":"SKY","satellites":[[[[[[[[1]]]]]]]]}', '{"class":"TPV","mode":"3"}',
               '{"class":"TPV","time":"' + "9" * 300 + '"}', '{"class":"DEVICES","devices":[{' * 4,
               '{"class":"TPV",' + '"mode":3,' * 50 + '"lat":1}', '{"class":"ERROR","message":"bad"}', "\x00" + tpv]
    write("gpsdreports_fuzz", "damaged", "\n".join(damaged) + "\n")

    def nmea(body):
        checksum = 0
        for character in body:
            checksum ^= ord(character)
        return f"${body}*{checksum:02X}"

    gga = nmea("GPGGA,120004.00,5230.9600,N,01322.6200,E,1,08,1.0,50.0,M,40.0,M,,")
    sentences = [gga, nmea("GNGGA,120004.00,5230.9600,N,01322.6200,E,1,11,0.7,50.0,M,40.0,M,,"),
                 gga[:-1] + "F", nmea("GPRMC,120004.00,A,5230.9600,N,01322.6200,E,3.0,45.0,010526,,,A"),
                 '{"class":"TPV","mode":3,"lat":52.516,"lon":13.377}']
    write("gpsdreports_fuzz", "nmea_forms", "\n".join(sentences) + "\n")


# --- Connection addresses -------------------------------------------------------

def connection_uris():
    for name, text in [("http.txt", "http://weather.example.org/forecast?days=3"),
                       ("https_port.txt", "https://127.0.0.1:8443/a#b"),
                       ("bare.txt", "services.example.org:7390"),
                       ("no_host.txt", "http://:80/"),
                       ("bad_port.txt", "example.org:65536"),
                       ("utf8_host.txt", "http://\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444:8080/")]:
        write("connectionuri_fuzz", name, text)


# --- Speed-camera database records ----------------------------------------------
# The records of a database file from offset 8 on: each a Warn message behind
# its length (one byte below 0x80, else two with the top bit of the first set).

def pb_varint(v):
    v &= (1 << 64) - 1
    out = bytearray()
    while True:
        b = v & 0x7F
        v >>= 7
        if v:
            out.append(b | 0x80)
        else:
            out.append(b)
            return bytes(out)


def pb_uint(field, v):
    return pb_varint(field << 3) + pb_varint(v)


def pb_fixed32(field, v):
    return pb_varint(field << 3 | 5) + struct.pack("<I", v & 0xFFFFFFFF)


def pb_message(field, body):
    return pb_varint(field << 3 | 2) + pb_varint(len(body)) + body


def sc_point(x, y):
    return pb_fixed32(1, x) + pb_fixed32(2, y)


def sc_position(x, y, links=()):
    body = pb_message(1, sc_point(x, y))
    for link_id, offset in links:
        body += pb_message(2, pb_uint(1, link_id) + pb_uint(2, offset))
    return body


def sc_time_span(begin=None, end=None, week_days=None):
    body = b""
    if begin is not None:
        body += pb_message(1, pb_uint(1, begin[1]) + pb_uint(2, begin[0]))
    if end is not None:
        body += pb_message(2, pb_uint(1, end[1]) + pb_uint(2, end[0]))
    if week_days is not None:
        body += pb_uint(3, week_days)
    return body


def sc_controller(code=None, directions=None, types=(), packed=False, speed=None, limits=(), scopes=(),
                  span=None):
    body = b""
    if code is not None:
        body += pb_uint(1, code)
    if directions is not None:
        body += pb_uint(2, directions)
    if packed:
        body += pb_message(3, b"".join(pb_varint(t) for t in types))
    else:
        body += b"".join(pb_uint(3, t) for t in types)
    if speed is not None:
        body += pb_uint(4, speed)
    for vehicle_class, limit in limits:
        # Written in number order, class (1) before limit (2).
        body += pb_message(5, pb_uint(1, vehicle_class) + pb_uint(2, limit))
    for scope in scopes:
        body += pb_message(6, b"".join(pb_uint(n + 1, v) for n, v in enumerate(scope) if v is not None))
    if span is not None:
        body += pb_message(7, span)
    return body


def sc_warn(position, controllers, end_position=None):
    body = pb_message(1, position)
    if end_position is not None:
        body += pb_message(2, end_position)
    return body + b"".join(pb_message(3, c) for c in controllers)


def sc_record(message):
    if len(message) < 0x80:
        return bytes([len(message)]) + message
    return bytes([0x80 | len(message) >> 8, len(message) & 0xFF]) + message


def speedcam_records():
    camera = sc_warn(sc_position(0x0A3D70A3, 0x22222222, [(7, 120)]),
                     [sc_controller(code=17, directions=1, types=[0x101], speed=50)])
    average = sc_warn(sc_position(-5000, 7000, [(7, 300), (9, 0)]),
                      [sc_controller(code=-1, directions=3, types=[0x102, 0x214], speed=90,
                                     limits=[(6, 60), (8, 5), (9, 30), (12, 10)],
                                     scopes=[(7, 300, None), (9, 0, 70000)],
                                     span=sc_time_span((8, 0), (20, 0), 0x41))],
                      end_position=sc_position(-4000, 7100, [(11, 40)]))
    night = sc_warn(sc_position(100, 200),
                    [sc_controller(code=3, types=[0x301, 0x308, 0x399, 0x10A], packed=True,
                                   span=sc_time_span((22, 0), (6, 0), 0x80)),
                     sc_controller(types=[0x101, 0x209], directions=2, span=sc_time_span())])
    long_warn = sc_warn(sc_position(1 << 30, -(1 << 29), [(1000 + i, 300 * i) for i in range(40)]),
                        [sc_controller(code=c, types=[0x203], scopes=[(1000 + c, None, None)]) for c in range(4)])
    assert len(long_warn) > 0x100
    write("speedcam_records_fuzz", "one_record", sc_record(camera))
    write("speedcam_records_fuzz", "mixed_records",
          sc_record(camera) + sc_record(average) + sc_record(night) + sc_record(long_warn))
    write("speedcam_records_fuzz", "empty_records", sc_record(b"") * 3 + sc_record(camera))
    write("speedcam_records_fuzz", "cut_length", sc_record(camera) + b"\x81")
    write("speedcam_records_fuzz", "length_past_end", sc_record(average)[:-3])
    point_without_y = pb_message(1, pb_message(1, pb_fixed32(1, 5)))
    write("speedcam_records_fuzz", "point_without_y", sc_record(camera) + sc_record(point_without_y))
    write("speedcam_records_fuzz", "stray_end_group", sc_record(camera) + sc_record(b"\x0c\x00"))


if __name__ == "__main__":
    connection_uris()
    catalogues()
    archives()
    xml_documents()
    settings_files()
    lexer_inputs()
    path_inputs()
    instance_records()
    exchange_lines()
    layout_inputs()
    skin_files()
    skin_index_caches()
    skin_object_seeds()
    lane_names()
    card_attribute_inputs()
    nmea_inputs()
    android_log_inputs()
    nmea_receiver_inputs()
    sirf_inputs()
    com_detected_inputs()
    detected_sources()
    route_demo_inputs()
    gpsd_report_inputs()
    speedcam_records()
