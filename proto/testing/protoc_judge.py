#!/usr/bin/env python3
"""Holds our message classes against the ones protoc generates for Python.

    protoc_judge.py --judge build/test/proto/proto_judge --schemas proto/testdata/schemas [--seed N]

protoc compiles the schemas twice into a temporary folder: as they are, and
as a newer version of them would be (made here on the fly: every message
gains fields of every wire type, one in the first gap of its numbers, its
repeated numbers are packed, and every enumeration gains values, a negative
one among them; the copy lives in the package "newer" so that both sets of
classes load side by side).

- Python to ours: Python fills random messages of every type from the newer
  classes and, value for value, the same message without what is newer from
  the current ones.  Our classes parse both messages' bytes and must write
  what Python writes for the current message: unknown fields and undeclared
  enum values are dropped, packed numbers read like unpacked ones.
- Ours to Python: the judge tool builds random messages of every type;
  Python parses them as current messages, knows every field in them, and
  writes them back byte for byte.  Python also draws the tool's random
  values itself and sets them through its classes: the bytes must be ours.
- Malformed bytes are refused by both.
- Where our classes must differ from protoc's (the UTF-16 leniency, what a
  read keeps, the log lines), each case says what Python does, checks that it
  is indeed not what we do, and checks our side's documented behaviour.

The random seed is fixed and printed; --seed reruns another one.
"""

import argparse
import importlib
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import warnings

SEED = 26101
# Enough messages per type for an optional enum field to go round all its
# values (fourteen, with gaps) on both sides.
PER_TYPE = 30
SHOWN = 8

ARGS = None

# ---- the newer version of the schemas -------------------------------------

FIELD = re.compile(r"^\s*(required|optional|repeated)\s+(\S+)\s+(\w+)\s*=\s*(\d+)")
MESSAGE_OPEN = re.compile(r"^(\s*)message\s+(\w+)\s*\{\s*$")
MESSAGE_EMPTY = re.compile(r"^(\s*)message\s+(\w+)\s*\{\s*\}\s*$")
ENUM_OPEN = re.compile(r"^(\s*)enum\s+(\w+)\s*\{\s*$")
CLOSE = re.compile(r"^(\s*)\}\s*$")
PACKABLE = {"int32", "uint32", "bool", "fixed32", "sfixed32", "float"}


def newer_fields(indent, numbers, extra):
    gap = next(n for n in range(1, 64) if n not in numbers)
    pad = indent + "    "
    return [
        f"{pad}optional bytes newer_gap = {gap};",
        f"{pad}optional uint64 newer_wide = 1001;",
        f"{pad}optional double newer_double = 1002;",
        f"{pad}optional string newer_text = 1003;",
        f"{pad}repeated fixed32 newer_words = 1004;",
        f"{pad}optional {extra} newer_message = 1005;",
        f"{pad}optional group NewerGroup = 1006 {{ optional uint32 value = 1; optional string text = 2; }}",
        f"{pad}repeated sint32 newer_packed = 100000 [packed = true];",
        f"{pad}repeated int64 newer_negative = 536870911;",
    ]


def newer_schema(text, path):
    """The schema as its newer version: package "newer" instead of "proto",
    imports from newer/, and fields and enum values the current one lacks."""
    extra = "NewerExtra_" + re.sub(r"[^A-Za-z0-9]", "_", path)
    out = []
    stack = []  # ["message", numbers] or ["enum", name]
    messages = 0
    has_package = False
    for line in text.splitlines():
        line = re.sub(r"\bproto\.", "newer.", line)
        line = re.sub(r'^import "', 'import "newer/', line)
        if line.startswith("package "):
            has_package = True
        if m := MESSAGE_EMPTY.match(line):
            out.append(f"{m.group(1)}message {m.group(2)} {{")
            out.extend(newer_fields(m.group(1), set(), extra))
            out.append(f"{m.group(1)}}}")
            messages += 1
            continue
        if m := MESSAGE_OPEN.match(line):
            stack.append(["message", set()])
        elif m := ENUM_OPEN.match(line):
            stack.append(["enum", m.group(2)])
        elif m := CLOSE.match(line):
            kind, data = stack.pop()
            pad = m.group(1) + "    "
            if kind == "message":
                out.extend(newer_fields(m.group(1), data, extra))
                messages += 1
            else:
                out.append(f"{pad}NEWER_{data}_A = 900;")
                out.append(f"{pad}NEWER_{data}_B = -3;")
        elif "{" in line or "}" in line:
            raise SystemExit(f"{path}: cannot make a newer version of the line {line!r}")
        elif (m := FIELD.match(line)) and stack and stack[-1][0] == "message":
            stack[-1][1].add(int(m.group(4)))
            if m.group(1) == "repeated" and m.group(2) in PACKABLE and "[" not in line:
                # A newer writer may pack what the current one writes one by one.
                line = line.replace(";", " [packed = true];")
        out.append(line)
    if stack:
        raise SystemExit(f"{path}: unbalanced braces")
    if not has_package:
        # The package-less enumerations go to the package itself, where the
        # other files' unqualified references still find them.
        out.insert(1, "package newer;")
    if messages:
        out.append(f"message {extra} {{ optional uint32 value = 1; optional string text = 2; "
                   "repeated bytes blobs = 3; }")
    return "\n".join(out) + "\n"


def compile_schemas(schemas, folder):
    paths = sorted(os.path.relpath(os.path.join(d, f), schemas)
                   for d, _, files in os.walk(schemas) for f in files if f.endswith(".proto"))
    newer_root = os.path.join(folder, "protos")
    for path in paths:
        with open(os.path.join(schemas, path), encoding="utf-8") as f:
            text = f.read()
        target = os.path.join(newer_root, "newer", path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "w", encoding="utf-8") as f:
            f.write(newer_schema(text, path[:-len(".proto")]))
    out = os.path.join(folder, "python")
    os.makedirs(out)
    subprocess.run(["protoc", f"--proto_path={schemas}", f"--python_out={out}"] + paths, check=True)
    subprocess.run(["protoc", f"--proto_path={newer_root}", f"--python_out={out}"] +
                   [os.path.join("newer", p) for p in paths], check=True)
    sys.path.insert(0, out)
    current, newer = {}, {}
    for path in paths:
        module = path[:-len(".proto")].replace("/", ".") + "_pb2"
        collect(importlib.import_module(module), current)
        collect(importlib.import_module("newer." + module), newer)
    return paths, current, newer


def collect(module, table):
    def walk(cls):
        table[cls.DESCRIPTOR.full_name] = cls
        for nested in cls.DESCRIPTOR.nested_types:
            walk(getattr(cls, nested.name))

    for name in module.DESCRIPTOR.message_types_by_name:
        walk(getattr(module, name))


# ---- random values ---------------------------------------------------------

class Values:
    """Random field values, in the same kinds as our tool's: small, large,
    negative and extreme numbers, finite floats, texts of one- to four-byte
    UTF-8 (never a zero character), bytes with zeros."""

    def __init__(self, rng):
        self.rng = rng
        self.cycles = {}

    def present(self):
        return self.rng.randrange(4) != 0

    def count(self):
        return self.rng.randrange(6)

    def int32(self):
        k = self.rng.randrange(5)
        if k == 0:
            return self.rng.randrange(128)
        if k == 1:
            return -self.rng.randrange(1, 1001)
        if k == 2:
            return self.rng.choice((-2**31, 2**31 - 1))
        return self.rng.randrange(-2**31, 2**31)

    def uint32(self):
        k = self.rng.randrange(4)
        if k == 0:
            return self.rng.randrange(128)
        if k == 1:
            return self.rng.randrange(1 << 14)
        if k == 2:
            return self.rng.choice((0xFFFFFFFF, 0x80000000))
        return self.rng.randrange(1 << 32)

    def real(self, width):
        while True:
            if width == 4:
                (v,) = struct.unpack("<f", self.rng.randbytes(4))
            else:
                (v,) = struct.unpack("<d", self.rng.randbytes(8))
            if v == v:
                return v

    def text(self):
        chars = []
        for _ in range(self.rng.randrange(11)):
            k = self.rng.randrange(4)
            if k == 0:
                c = self.rng.randrange(0x20, 0x7F)
            elif k == 1:
                c = self.rng.randrange(0x80, 0x800)
            elif k == 2:
                c = self.rng.randrange(0x800, 0x10000 - 0x800)
                c = c + 0x800 if c >= 0xD800 else c
            else:
                c = self.rng.randrange(0x10000, 0x110000)
            chars.append(chr(c))
        return "".join(chars)

    def blob(self):
        return bytes(0 if self.rng.randrange(4) == 0 else self.rng.randrange(256)
                     for _ in range(self.rng.randrange(13)))

    def cycle(self, key, values):
        if key not in self.cycles:
            self.cycles[key] = self.rng.randrange(len(values))
        i = self.cycles[key]
        self.cycles[key] = i + 1
        return values[i % len(values)]


def scalar(field, values):
    from google.protobuf.descriptor import FieldDescriptor as F
    t = field.type
    if t in (F.TYPE_INT32, F.TYPE_SFIXED32, F.TYPE_SINT32):
        return values.int32()
    if t in (F.TYPE_UINT32, F.TYPE_FIXED32):
        return values.uint32()
    if t == F.TYPE_UINT64:
        return values.rng.randrange(1 << 64)
    if t == F.TYPE_INT64:
        return -values.rng.randrange(1, 1 << 63)
    if t == F.TYPE_BOOL:
        return values.rng.randrange(2) == 1
    if t == F.TYPE_FLOAT:
        return values.real(4)
    if t == F.TYPE_DOUBLE:
        return values.real(8)
    if t == F.TYPE_STRING:
        return values.text()
    if t == F.TYPE_BYTES:
        return values.blob()
    raise AssertionError(f"{field.full_name}: no random values for type {t}")


def fill(newer, current, values):
    """Fills newer with random values and current, when given, with the same
    values as far as its schema knows them: fields the current schema lacks,
    and enum values it does not declare, go to newer alone."""
    from google.protobuf.descriptor import FieldDescriptor as F
    for field in newer.DESCRIPTOR.fields:
        known = current.DESCRIPTOR.fields_by_number.get(field.number) if current is not None else None
        if field.label != F.LABEL_REPEATED and field.label != F.LABEL_REQUIRED and not values.present():
            continue
        times = values.count() if field.label == F.LABEL_REPEATED else 1
        for _ in range(times):
            if field.type in (F.TYPE_MESSAGE, F.TYPE_GROUP):
                if field.label == F.LABEL_REPEATED:
                    sub = getattr(newer, field.name).add()
                    sub_current = getattr(current, known.name).add() if known else None
                else:
                    sub = getattr(newer, field.name)
                    sub.SetInParent()
                    sub_current = getattr(current, known.name) if known else None
                    if sub_current is not None:
                        sub_current.SetInParent()
                fill(sub, sub_current, values)
                continue
            if field.type == F.TYPE_ENUM:
                # A required enum keeps to the declared values: with a newer
                # one the message would lack the field here.
                choices = (known.enum_type if field.label == F.LABEL_REQUIRED else field.enum_type).values
                value = values.cycle(field.full_name, [v.number for v in choices])
                declared = known is not None and value in known.enum_type.values_by_number
            else:
                value = scalar(field, values)
                declared = known is not None
            if field.label == F.LABEL_REPEATED:
                getattr(newer, field.name).append(value)
                if declared:
                    getattr(current, known.name).append(value)
            else:
                setattr(newer, field.name, value)
                if declared:
                    setattr(current, known.name, value)


class OurRandom:
    """The random values of our tool (proto/testing/Randomize.cpp), draw for
    draw: Python fills the same messages our build mode does and compares
    values, not only the bytes Python reads back."""

    MASK = (1 << 64) - 1

    def __init__(self, seed):
        self.state = seed & self.MASK
        self.cycles = {}

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & self.MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & self.MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & self.MASK
        return z ^ (z >> 31)

    def below(self, bound):
        return self.next() % bound

    def int32(self):
        k = self.below(5)
        if k == 0:
            return self.below(128)
        if k == 1:
            return -self.below(1000) - 1
        if k == 2:
            return -2**31 if self.below(2) else 2**31 - 1
        v = self.next() & 0xFFFFFFFF
        return v - (1 << 32) if v >= 1 << 31 else v

    def uint32(self):
        k = self.below(4)
        if k == 0:
            return self.below(128)
        if k == 1:
            return self.below(1 << 14)
        if k == 2:
            return 0xFFFFFFFF if self.below(2) else 0x80000000
        return self.next() & 0xFFFFFFFF

    def real(self):
        while True:
            (v,) = struct.unpack("<f", struct.pack("<I", self.next() & 0xFFFFFFFF))
            if v == v:
                return v

    def text(self):
        chars = []
        for _ in range(self.below(11)):
            k = self.below(4)
            if k == 0:
                c = 0x20 + self.below(0x5F)
            elif k == 1:
                c = 0x80 + self.below(0x800 - 0x80)
            elif k == 2:
                c = 0x800 + self.below(0x10000 - 0x800 - 0x800)
                c = c + 0x800 if c >= 0xD800 else c
            else:
                c = 0x10000 + self.below(0x100000)
            chars.append(chr(c))
        return "".join(chars)

    def blob(self):
        return bytes(0 if self.below(4) == 0 else self.next() & 0xFF for _ in range(self.below(13)))

    def cycle(self, key, values):
        if key not in self.cycles:
            self.cycles[key] = self.below(len(values))
        i = self.cycles[key]
        self.cycles[key] = i + 1
        return values[i % len(values)]


def mirror_fill(message, r):
    """What our generated filler does, field by field in declaration order."""
    from google.protobuf.descriptor import FieldDescriptor as F
    for field in message.DESCRIPTOR.fields:
        if field.label == F.LABEL_REPEATED:
            times = r.below(6)
        elif field.label == F.LABEL_REQUIRED:
            times = 1
        else:
            times = 1 if r.below(4) != 0 else 0
        for _ in range(times):
            t = field.type
            if t == F.TYPE_MESSAGE:
                if field.label == F.LABEL_REPEATED:
                    mirror_fill(getattr(message, field.name).add(), r)
                else:
                    sub = getattr(message, field.name)
                    sub.SetInParent()
                    mirror_fill(sub, r)
                continue
            if t == F.TYPE_ENUM:
                value = r.cycle(field.full_name, [v.number for v in field.enum_type.values])
            elif t == F.TYPE_STRING:
                value = r.text()
            elif t == F.TYPE_BYTES:
                value = r.blob()
            elif t == F.TYPE_BOOL:
                value = r.below(2) != 0
            elif t == F.TYPE_FLOAT:
                value = r.real()
            elif t in (F.TYPE_INT32, F.TYPE_SFIXED32):
                value = r.int32()
            else:
                value = r.uint32()
            if field.label == F.LABEL_REPEATED:
                getattr(message, field.name).append(value)
            else:
                setattr(message, field.name, value)


# ---- what a set of messages covers -----------------------------------------

class Coverage:
    """What the random messages held, so that a weak filler shows: every
    field of every type present somewhere, every declared enum value of
    every enum field, repeated counts 0 and 5, texts with non-ASCII and
    non-BMP characters, bytes with zeros, negative int32 values."""

    def __init__(self):
        self.present = set()
        self.enums = {}
        self.counts = set()
        self.features = set()

    def add(self, message):
        from google.protobuf.descriptor import FieldDescriptor as F
        for field, value in message.ListFields():
            self.present.add(field.full_name)
            items = value if field.label == F.LABEL_REPEATED else [value]
            if field.label == F.LABEL_REPEATED:
                self.counts.add(len(items))
            for item in items:
                if field.type == F.TYPE_MESSAGE:
                    self.add(item)
                elif field.type == F.TYPE_ENUM:
                    self.enums.setdefault(field.full_name, set()).add(item)
                elif field.type == F.TYPE_STRING:
                    if any(ord(c) > 0xFFFF for c in item):
                        self.features.add("non-BMP text")
                    if any(0x80 <= ord(c) <= 0xFFFF for c in item):
                        self.features.add("non-ASCII BMP text")
                elif field.type == F.TYPE_BYTES and 0 in item:
                    self.features.add("bytes with a zero")
                elif field.type == F.TYPE_INT32 and item < 0:
                    self.features.add("negative int32")
        for field in message.DESCRIPTOR.fields:
            if field.label == F.LABEL_REPEATED and not getattr(message, field.name):
                self.counts.add(0)

    def gaps(self, classes):
        missing = []
        for cls in classes:
            for field in cls.DESCRIPTOR.fields:
                if field.full_name not in self.present:
                    missing.append(f"field {field.full_name} never present")
                if field.enum_type is not None:
                    seen = self.enums.get(field.full_name, set())
                    for v in field.enum_type.values:
                        if v.number not in seen:
                            missing.append(f"enum field {field.full_name} never {v.name} ({v.number})")
        for count in (0, 5):
            if count not in self.counts:
                missing.append(f"no repeated field with {count} elements")
        for feature in ("non-BMP text", "non-ASCII BMP text", "bytes with a zero", "negative int32"):
            if feature not in self.features:
                missing.append(f"no {feature}")
        return missing


# ---- the two sides ---------------------------------------------------------

def judge(args, lines):
    """Runs our tool once over the lines; its output lines and its log."""
    run = subprocess.run([ARGS.judge] + args, input="".join(line + "\n" for line in lines),
                         capture_output=True, text=True, timeout=120)
    if run.returncode != 0:
        raise AssertionError(f"judge {' '.join(args)} failed ({run.returncode}):\n{run.stderr[-4000:]}")
    return run.stdout.splitlines(), run.stderr


def python_parse(cls, data):
    """Python's reading, or None when it refuses.  Its parse stops at a stray
    end-group tag with only a warning and does not check required fields,
    so both count as refusals here, as they do for our entry points."""
    message = cls()
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", RuntimeWarning)
            consumed = message.MergeFromString(data)
    except Exception:
        return None
    if consumed != len(data) or not message.IsInitialized():
        return None
    return message


def ill_formed_texts(message):
    """The text fields that Python read as raw bytes: not UTF-8."""
    from google.protobuf.descriptor import FieldDescriptor as F
    out = []
    for field, value in message.ListFields():
        for item in value if field.label == F.LABEL_REPEATED else [value]:
            if field.type == F.TYPE_MESSAGE:
                out.extend(ill_formed_texts(item))
            elif field.type == F.TYPE_STRING and not isinstance(item, str):
                out.append(field.full_name)
    return out


def report(failures, total):
    return f"{len(failures)} of {total} differ:\n" + "\n".join(failures[:SHOWN])


def mismatch(kind, type_name, given, ours, theirs):
    return (f"{kind} {type_name} (seed {ARGS.seed})\n  input:  {given}\n  ours:   {ours}\n"
            f"  python: {theirs}")


LANGUAGE = "proto.common.Language"
CHECK_LINE = re.compile(r"^\[libprotobuf FATAL [\w/.]+:\d+\] CHECK failed: cUTFLen <= kint32max: $")
MISSING_LINE = re.compile(
    r'^\[libprotobuf ERROR [\w/.]+:\d+\] Can\'t parse message of type "proto\.speedcam\.WarnsHeader" '
    r"because it is missing required fields: \(cannot determine missing fields for lite message\)$")

# Malformed input: (what, type, hex).  Both sides refuse.
MALFORMED = [
    ("truncated varint", "proto.speedcam.VehicleSpeedLimit", "08 ff"),
    ("truncated tag", "proto.speedcam.VehicleSpeedLimit", "08 01 98"),
    ("truncated fixed32", "proto.cloud.common.Time", "0d 01 02"),
    ("fixed32 cut by its sub-message's length", "proto.common.ArcRect",
     "0a 03 0d 01 00 12 0a 0d 01 00 00 00 15 02 00 00 00"),
    ("length beyond the input", LANGUAGE, "0a 05 61 62"),
    ("sub-message length beyond the input", "proto.common.ArcRect", "0a 0a 0d 01 00 00 00"),
    ("11-byte varint", "proto.speedcam.VehicleSpeedLimit", "08 ff ff ff ff ff ff ff ff ff ff 01"),
    ("11-byte varint of an unknown field", LANGUAGE, "18 ff ff ff ff ff ff ff ff ff ff 01"),
    ("stray end-group", "proto.speedcam.VehicleSpeedLimit", "08 01 0c 10 02"),
    ("stray end-group in a sub-message", "proto.speedcam_v2.Warn", "0a 01 0c"),
    ("unmatched start-group of an unknown field", LANGUAGE, "1b 08 01"),
    ("wire type 7", LANGUAGE, "0f 00"),
    ("field number 0", LANGUAGE, "00 00"),
    ("missing required field", "proto.speedcam.WarnsHeader", "30 05"),
    ("required enum missing: its value is undeclared", "proto.cloud.HistoryItem", "08 07"),
    ("missing required field of a sub-message", "proto.common.ArcRect",
     "0a 05 0d 01 00 00 00 12 0a 0d 01 00 00 00 15 02 00 00 00"),
]

# Texts our classes write where Python refuses to hold them: (what, UTF-16
# code units, our bytes, whether the CHECK line is logged).
UNWRITABLE_TEXTS = [
    ("a trailing unpaired high surrogate is written empty", [0x61, 0xD83D], "0a 00", True),
    ("an unpaired low surrogate is written as its own 3 bytes", [0xDC00, 0x78], "0a 04 ed b0 80 78", False),
    ("an unpaired high surrogate before another character is 3 bytes", [0xD800, 0x41],
     "0a 04 ed a0 80 41", False),
]

# Bytes that both read, but to other values: (what, type, input, our
# re-serialisation, what Python does instead).  Python's reading is checked
# only to differ: it is not what our classes promise.
READ_DIFFERENTLY = [
    ("truncated UTF-8 reads as an empty text, still present", LANGUAGE, "0a 02 61 e2", "0a 00",
     "keeps the raw bytes and logs invalid UTF-8"),
    ("an illegal UTF-8 sequence reads as an empty text", LANGUAGE, "0a 03 61 c0 af", "0a 00",
     "keeps the raw bytes and logs invalid UTF-8"),
    # The base library's well-formedness check refuses these two before its
    # lenient U+FFFD could apply, so they read as any illegal sequence does.
    ("an encoded surrogate reads as an empty text", LANGUAGE, "0a 03 ed a0 80", "0a 00",
     "keeps the raw bytes and logs invalid UTF-8"),
    ("a value above U+10FFFF reads as an empty text", LANGUAGE, "0a 04 f4 90 80 80", "0a 00",
     "keeps the raw bytes and logs invalid UTF-8"),
    ("a text ends at its first zero byte", LANGUAGE, "0a 05 61 62 00 63 64", "0a 02 61 62",
     "keeps the zero and what follows"),
    ("an unknown field is dropped", LANGUAGE, "0a 01 61 18 07 25 01 02 03 04", "0a 01 61",
     "keeps unknown fields and writes them back"),
    ("an undeclared enum value is dropped", "proto.transport.Error", "08 07 10 08", "10 08",
     "keeps the value as an unknown field and writes it back"),
]


def compact(text):
    return text.replace(" ", "")


class ProtocJudge(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="protoc_judge.")
        cls.paths, cls.current, cls.newer = compile_schemas(ARGS.schemas, cls.folder.name)
        lines, _ = judge(["build", str(ARGS.seed), str(PER_TYPE)], [])
        cls.ours = [line.split(" ", 1) for line in lines]

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_both_sides_know_the_same_types(self):
        ours = {name for name, _ in self.ours}
        self.assertEqual(ours, set(self.current))
        self.assertEqual(len(self.ours), PER_TYPE * len(self.current))

    def test_an_empty_message_is_whole_where_python_says_so(self):
        # The required fields of every type, as protoc reads the schemas:
        # an empty input parses exactly when nothing is required.
        names = sorted(self.current)
        answers, _ = judge(["parse"], [f"{name} " for name in names])
        self.assertEqual(len(answers), len(names))
        required = [name for name in names if not self.current[name]().IsInitialized()]
        self.assertGreater(len(required), 5)
        for name, answer in zip(names, answers):
            expected = "refused" if name in required else "ok "
            self.assertEqual(answer.rstrip(), expected.rstrip(), name)

    def test_python_messages_with_newer_fields_parse_to_the_known_fields(self):
        import random
        values = Values(random.Random(ARGS.seed))
        coverage = Coverage()
        cases = []
        for name in sorted(self.current):
            for _ in range(PER_TYPE):
                newer = self.newer["newer" + name[len("proto"):]]()
                current = self.current[name]()
                fill(newer, current, values)
                coverage.add(current)
                cases.append((name, newer.SerializeToString().hex(), current.SerializeToString().hex()))
        self.assertEqual(coverage.gaps(self.current.values()), [])
        # The newer fields are there: most messages are longer than what
        # the current schema keeps of them, for every type.
        for name in self.current:
            longer = sum(1 for n, full, known in cases if n == name and len(full) > len(known))
            self.assertGreater(longer, PER_TYPE // 2, name)
        inputs = [(name, given, known) for name, full, known in cases for given in (full, known)]
        answers, _ = judge(["parse"], [f"{name} {given}" for name, given, _ in inputs])
        self.assertEqual(len(answers), len(inputs))
        failures = [mismatch("python->ours", name, given, answer, "ok " + known)
                    for (name, given, known), answer in zip(inputs, answers) if answer != "ok " + known]
        if failures:
            self.fail(report(failures, len(inputs)))

    def test_our_messages_parse_in_python_and_write_back_equal(self):
        coverage = Coverage()
        failures = []
        mirror = OurRandom(ARGS.seed)
        for name, data in self.ours:
            # The same values set through protoc's classes: written alike.
            same = self.current[name]()
            mirror_fill(same, mirror)
            if same.SerializeToString().hex() != data:
                failures.append(mismatch("ours->python, same values", name, "-", data,
                                         same.SerializeToString().hex()))
            message = python_parse(self.current[name], bytes.fromhex(data))
            if message is None:
                failures.append(mismatch("ours->python", name, data, data, "refused"))
                continue
            # Python keeps what it does not know and writes it back; without
            # that, an unknown field or a wrong wire type of ours shows.
            message.DiscardUnknownFields()
            again = message.SerializeToString().hex()
            if again != data:
                failures.append(mismatch("ours->python", name, data, data, again))
            # It keeps ill-formed UTF-8 as raw bytes and writes them back too.
            for field in ill_formed_texts(message):
                failures.append(mismatch("ours->python", name, data, data, f"ill-formed UTF-8 in {field}"))
            coverage.add(message)
        if failures:
            self.fail(report(failures, len(self.ours)))
        self.assertEqual(coverage.gaps(self.current.values()), [])

    def test_malformed_bytes_are_refused_by_both(self):
        answers, _ = judge(["parse"], [f"{name} {compact(data)}" for _, name, data in MALFORMED])
        for (what, name, data), answer in zip(MALFORMED, answers):
            with self.subTest(what):
                self.assertEqual(answer, "refused", f"ours, {name} {data}")
                self.assertIsNone(python_parse(self.current[name], bytes.fromhex(data)),
                                  f"python, {name} {data}")

    def test_missing_required_field_logs_our_line_where_python_names_the_field(self):
        # Python reports the missing field by name and logs nothing; ours
        # cannot name it and logs the one line of a lite message.
        message = self.current["proto.speedcam.WarnsHeader"]()
        message.MergeFromString(bytes.fromhex("3005"))
        self.assertEqual(message.FindInitializationErrors(), ["created"])
        answers, log = judge(["parse"], ["proto.speedcam.WarnsHeader 3005"])
        self.assertEqual(answers, ["refused"])
        self.assertEqual(len(log.splitlines()), 1, log)
        self.assertRegex(log.splitlines()[0], MISSING_LINE)

    def test_texts_python_cannot_hold_are_written_leniently_by_us(self):
        for what, units, ours, logged in UNWRITABLE_TEXTS:
            with self.subTest(what):
                text = "".join(chr(u) for u in units)
                with self.assertRaises(Exception, msg="python holds or writes it"):
                    self.current[LANGUAGE](code=text).SerializeToString()
                answers, log = judge(["text"], ["".join(f"{u:04x}" for u in units)])
                data, size = answers[0].split()[1:]
                self.assertEqual(answers[0].split()[0], "ok")
                self.assertEqual(data, compact(ours))
                # The size computed before writing is what was written.
                self.assertEqual(int(size), len(data) // 2)
                lines = log.splitlines()
                if logged:
                    self.assertTrue(lines, "no CHECK line")
                    for line in lines:
                        self.assertRegex(line, CHECK_LINE)
                else:
                    self.assertEqual(lines, [])

    def test_bytes_python_reads_otherwise_read_as_documented_here(self):
        answers, log = judge(["parse"],
                             [f"{name} {compact(data)}" for _, name, data, _, _ in READ_DIFFERENTLY])
        # Python logs invalid UTF-8 on reading; we read it without a line.
        self.assertEqual(log, "")
        for (what, name, data, ours, python), answer in zip(READ_DIFFERENTLY, answers):
            with self.subTest(what, python=python):
                self.assertEqual(answer, "ok " + compact(ours), f"{name} {data}")
                message = python_parse(self.current[name], bytes.fromhex(data))
                self.assertIsNotNone(message, f"python refuses {name} {data}")
                self.assertNotEqual(message.SerializeToString().hex(), compact(ours),
                                    "python reads it as we do: no difference")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--judge", required=True, help="the proto_judge tool")
    parser.add_argument("--schemas", required=True)
    parser.add_argument("--seed", type=int, default=SEED)
    ARGS, rest = parser.parse_known_args()
    print(f"protoc_judge: seed {ARGS.seed}", flush=True)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
