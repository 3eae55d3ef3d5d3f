#!/usr/bin/env python3
"""Writes the program's protobuf message classes from the schema files.

    gen_proto_classes.py --schemas proto/testdata/schemas --out proto FILE...

(run from the tree's root: --out is also the folder includes name).

FILE are the schema files (paths below --schemas, without ".proto") in the
order their registrations run at start-up.  For each one the tool writes
<out>/<path>.pb.h and <out>/<path>.pb.cpp, and it writes
<out>/Registration.pb.cpp, whose one static initialiser registers the files
in the order given.  For the tests, --type-table adds a table of every
message type by name and --randomizer a function that fills a message of
any type with random values through its accessors (the values come from a
hand-written proto::testing::Random).  The output is committed; ctest's
proto_classes_current runs the tool with --check, which fails when the
committed files differ from what the schemas give.

The classes derive from os::protobuf::Message and follow proto2 with the
program's own rules: texts are os::String (UTF-8 on the wire), bytes
os::ByteBuffer, presence bits in declaration order, writing in number order,
never-packed output, unknown fields and undeclared enum values dropped.
"""

import argparse
import os
import re
import sys

SCALARS = {
    # type: (C++ type, wire type, default, kind)
    "int32": ("std::int32_t", 0, "0", "int32"),
    "uint32": ("std::uint32_t", 0, "0u", "uint32"),
    "bool": ("bool", 0, "false", "bool"),
    "fixed32": ("std::uint32_t", 5, "0u", "fixed32"),
    "sfixed32": ("std::int32_t", 5, "0", "fixed32"),
    "float": ("float", 5, "0.0f", "float"),
}
KEYWORDS = {
    "alignas", "alignof", "and", "asm", "auto", "bool", "break", "case", "catch", "char", "class",
    "const", "continue", "default", "delete", "do", "double", "else", "enum", "explicit", "export",
    "extern", "false", "float", "for", "friend", "goto", "if", "inline", "int", "long", "mutable",
    "namespace", "new", "not", "operator", "or", "private", "protected", "public", "register",
    "return", "short", "signed", "sizeof", "static", "struct", "switch", "template", "this",
    "throw", "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using",
    "virtual", "void", "volatile", "while", "xor", "NULL", "errno", "major", "minor",
}


class SchemaError(Exception):
    pass


# ---- parsing ----------------------------------------------------------------

def tokens(text, path):
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    for m in re.finditer(r'"(?:[^"\\]|\\.)*"|[A-Za-z_][A-Za-z0-9_.]*|-?[0-9][0-9A-Za-z_.+-]*|\.[A-Za-z_][A-Za-z0-9_.]*|\S', text):
        yield m.group(0)


class Enum:
    def __init__(self, name, scope):
        self.name = name
        self.scope = scope  # the message holding it, or None
        self.values = []  # (name, number)
        self.file = None

    @property
    def full(self):
        return (self.scope.full if self.scope else self.file.package_prefix) + self.name


class Field:
    def __init__(self, label, type_name, name, number, default):
        self.label = label
        self.type_name = type_name
        self.name = name
        self.number = number
        self.default = default
        self.type = None  # scalar name, "string", "bytes", Enum or Message
        self.index = 0  # declaration index: the presence bit

    @property
    def repeated(self):
        return self.label == "repeated"


class Message:
    def __init__(self, name, scope, file):
        self.name = name
        self.scope = scope
        self.file = file
        self.fields = []
        self.messages = []
        self.enums = []

    @property
    def full(self):
        return (self.scope.full if self.scope else self.file.package_prefix) + self.name + "."

    @property
    def type_name(self):
        return "proto." + self.full[len("proto."):-1] if self.full.startswith("proto.") else self.full[:-1]

    @property
    def cpp_name(self):
        return (self.scope.cpp_name + "_" if self.scope else "") + self.name

    @property
    def qualified(self):
        return self.file.namespace + "::" + self.cpp_name


class SchemaFile:
    def __init__(self, path):
        self.path = path  # "speedcam/SpeedCam"
        self.package = ""
        self.imports = []
        self.messages = []  # top level
        self.enums = []

    @property
    def package_prefix(self):
        return self.package + "." if self.package else ""

    @property
    def namespace(self):
        return "::".join(self.package.split(".")) if self.package else "proto"

    @property
    def ident(self):
        return re.sub(r"[^A-Za-z0-9]", "_", self.path)

    def all_messages(self):
        out = []

        def walk(m):
            out.append(m)
            for n in m.messages:
                walk(n)

        for m in self.messages:
            walk(m)
        return out

    def all_enums(self):
        out = list(self.enums)
        for m in self.all_messages():
            out.extend(m.enums)
        return out


def parse_file(root, path):
    full_path = os.path.join(root, path + ".proto")
    with open(full_path, encoding="utf-8") as f:
        toks = list(tokens(f.read(), full_path))
    schema = SchemaFile(path)
    pos = 0

    def take(expected=None):
        nonlocal pos
        if pos >= len(toks):
            raise SchemaError(f"{full_path}: unexpected end")
        t = toks[pos]
        pos += 1
        if expected is not None and t != expected:
            raise SchemaError(f"{full_path}: expected {expected!r}, found {t!r}")
        return t

    def peek():
        return toks[pos] if pos < len(toks) else None

    def skip_statement():
        while take() != ";":
            pass

    def parse_enum(scope):
        e = Enum(take(), scope)
        e.file = schema
        take("{")
        while peek() != "}":
            if peek() == "option":
                skip_statement()
                continue
            name = take()
            take("=")
            number = int(take(), 0)
            if peek() == "[":
                while take() != "]":
                    pass
            take(";")
            e.values.append((name, number))
        take("}")
        return e

    def parse_message(scope):
        m = Message(take(), scope, schema)
        take("{")
        while peek() != "}":
            t = peek()
            if t == "message":
                take()
                m.messages.append(parse_message(m))
            elif t == "enum":
                take()
                m.enums.append(parse_enum(m))
            elif t in ("option", "reserved", "extensions"):
                skip_statement()
            elif t in ("required", "optional", "repeated"):
                label = take()
                type_name = take()
                name = take()
                take("=")
                number = int(take())
                default = None
                if peek() == "[":
                    take()
                    while True:
                        key = take()
                        take("=")
                        value = take()
                        if key == "default":
                            default = value
                        elif key == "packed" and value == "true":
                            raise SchemaError(f"{full_path}: {m.name}.{name}: output is never packed")
                        if take() == "]":
                            break
                take(";")
                fld = Field(label, type_name, name, number, default)
                fld.index = len(m.fields)
                m.fields.append(fld)
            else:
                raise SchemaError(f"{full_path}: unexpected {t!r} in message {m.name}")
        take("}")
        return m

    while peek() is not None:
        t = take()
        if t == "syntax":
            take("=")
            if take() != '"proto2"':
                raise SchemaError(f"{full_path}: only proto2 schemas")
            take(";")
        elif t == "package":
            schema.package = take()
            take(";")
        elif t == "import":
            name = take().strip('"')
            take(";")
            schema.imports.append(name[:-len(".proto")] if name.endswith(".proto") else name)
        elif t == "option":
            skip_statement()
        elif t == "message":
            schema.messages.append(parse_message(None))
        elif t == "enum":
            schema.enums.append(parse_enum(None))
        else:
            raise SchemaError(f"{full_path}: unexpected {t!r}")
    return schema


def resolve(files):
    types = {}
    for f in files.values():
        for m in f.all_messages():
            types[m.full[:-1]] = m
        for e in f.all_enums():
            types[e.full] = e
    for f in files.values():
        visible = {f.path} | set(f.imports)
        for m in f.all_messages():
            for fld in m.fields:
                if fld.type_name in SCALARS or fld.type_name in ("string", "bytes"):
                    fld.type = fld.type_name
                    continue
                found = None
                name = fld.type_name
                if name.startswith("."):
                    found = types.get(name[1:])
                else:
                    scope = m.full[:-1]
                    while True:
                        candidate = (scope + "." if scope else "") + name
                        if candidate in types:
                            found = types[candidate]
                            break
                        if not scope:
                            break
                        scope = scope.rsplit(".", 1)[0] if "." in scope else ""
                if found is None:
                    raise SchemaError(f"{f.path}: {m.name}.{fld.name}: unknown type {name}")
                if found.file.path not in visible:
                    raise SchemaError(f"{f.path}: {m.name}.{fld.name}: {name} is not imported")
                fld.type = found
    # Which messages can fail IsInitialized: their own required fields, or
    # a sub-message that can.
    can_fail = {}

    def fails(m, seen=()):
        if m in can_fail:
            return can_fail[m]
        if m in seen:
            return False
        result = any(fld.label == "required" for fld in m.fields)
        for fld in m.fields:
            if isinstance(fld.type, Message) and fails(fld.type, seen + (m,)):
                result = True
        can_fail[m] = result
        return result

    for f in files.values():
        for m in f.all_messages():
            fails(m)
    return can_fail


# ---- generation -------------------------------------------------------------

def method_name(field):
    return field.name + "_" if field.name in KEYWORDS else field.name


def member(field):
    return field.name + "_"


def enum_cpp(e):
    return (e.scope.cpp_name + "_" if e.scope else "") + e.name


def enum_qualified(e):
    return e.file.namespace + "::" + enum_cpp(e)


def enum_value_cpp(e, value_name):
    return (e.scope.cpp_name + "_" if e.scope else "") + value_name


def cpp_type(field, context_file):
    t = field.type
    if isinstance(t, Enum):
        return enum_qualified(t) if t.file is not context_file else enum_cpp(t)
    if isinstance(t, Message):
        return t.qualified if t.file is not context_file else t.cpp_name
    if t == "string":
        return "os::String"
    if t == "bytes":
        return "os::ByteBuffer"
    return SCALARS[t][0]


def default_value(field, context_file):
    t = field.type
    d = field.default
    if isinstance(t, Enum):
        name = d if d is not None else t.values[0][0]
        if name not in [v[0] for v in t.values]:
            raise SchemaError(f"{field.name}: default {name} is no value of {t.name}")
        prefix = (t.file.namespace + "::") if t.file is not context_file else ""
        return prefix + enum_value_cpp(t, name)
    if t in ("string", "bytes"):
        if d not in (None, '""'):
            raise SchemaError(f"{field.name}: only empty text and bytes defaults are supported")
        return None
    if d is None:
        return SCALARS[t][2]
    if t == "bool":
        return d
    if t == "float":
        v = d if ("." in d or "e" in d.lower()) else d + ".0"
        return v + "f"
    if t in ("uint32", "fixed32"):
        return d + "u"
    return d


def wire_type(field):
    t = field.type
    if isinstance(t, Enum):
        return 0
    if isinstance(t, Message) or t in ("string", "bytes"):
        return 2
    return SCALARS[t][1]


def bit(field):
    return field.index // 32, 1 << (field.index % 32)


def has_expr(field):
    w, b = bit(field)
    return f"(has_bits_[{w}] & 0x{b:08x}u) != 0"


def set_bit(field):
    w, b = bit(field)
    return f"has_bits_[{w}] |= 0x{b:08x}u;"


def clear_bit(field):
    w, b = bit(field)
    return f"has_bits_[{w}] &= ~0x{b:08x}u;"


def is_text(field):
    return field.type == "string"


def is_bytes(field):
    return field.type == "bytes"


def is_message(field):
    return isinstance(field.type, Message)


def is_enum(field):
    return isinstance(field.type, Enum)


# The folder the classes go to, as includes name it from the tree's root.
OUT = "proto"


def header_name(path):
    return f"{OUT}/{path}.pb.h"


def source_name(path):
    return f"{OUT}/{path}.pb.cpp"


def register_name(f):
    return f"registerSchema_{f.ident}"


def repeated_type(field, f):
    t = cpp_type(field, f)
    if is_message(field):
        return f"google::protobuf::RepeatedPtrField<{t}>"
    if is_text(field) or is_bytes(field):
        return f"os::protobuf::RepeatedValues<{t}>"
    return f"google::protobuf::RepeatedField<{t}>"


def gen_enum_decl(e, out):
    name = enum_cpp(e)
    out.append(f"enum {name} : int {{")
    for vname, number in e.values:
        out.append(f"    {enum_value_cpp(e, vname)} = {number},")
    out.append("};")
    out.append(f"bool {name}_IsValid(int value);")
    out.append("")


def gen_class_decl(m, f, can_fail, out):
    name = m.cpp_name
    words = max(1, (len(m.fields) + 31) // 32)
    out.append(f"// {m.type_name}")
    out.append(f"class {name} final : public os::protobuf::Message {{")
    out.append("public:")
    out.append(f"    {name}();")
    out.append(f"    {name}(const {name}& from);")
    out.append(f"    {name}& operator=(const {name}& from);")
    out.append(f"    ~{name}() override;")
    out.append("")
    out.append(f"    // Registers the schema file first when it has not run yet.")
    out.append(f"    static const {name}& default_instance();")
    out.append(f"    void MergeFrom(const {name}& from);")
    out.append(f"    void CopyFrom(const {name}& from);")
    out.append("")
    out.append("    os::String GetTypeName() const override;")
    out.append(f"    {name}* New() const override;")
    out.append("    void Clear() override;")
    out.append("    bool IsInitialized() const override;")
    out.append("    void CheckTypeAndMergeFrom(const os::protobuf::Message& from) override;")
    out.append("    bool MergePartialFromCodedStream(google::protobuf::io::CodedInputStream* input) override;")
    out.append("    int ByteSize() const override;")
    out.append("    void SerializeWithCachedSizes(google::protobuf::io::CodedOutputStream* output) const override;")
    out.append("    std::uint8_t* SerializeWithCachedSizesToArray(std::uint8_t* target) const override;")
    out.append("    int GetCachedSize() const override { return cachedSize_; }")
    for nested in m.messages:
        out.append("")
        out.append(f"    using {nested.name} = {nested.cpp_name};")
    for e in m.enums:
        out.append("")
        out.append(f"    using {e.name} = {enum_cpp(e)};")
        for vname, _ in e.values:
            out.append(f"    static constexpr {enum_cpp(e)} {vname} = {enum_value_cpp(e, vname)};")
        out.append(f"    static bool {e.name}_IsValid(int value) {{ return {enum_cpp(e)}_IsValid(value); }}")
    for fld in m.fields:
        out.append("")
        n = method_name(fld)
        t = cpp_type(fld, f)
        out.append(f"    // {fld.number}: {fld.label} {fld.type_name} {fld.name}")
        if fld.repeated:
            rt = repeated_type(fld, f)
            out.append(f"    int {n}_size() const {{ return {member(fld)}.size(); }}")
            out.append(f"    void clear_{n}() {{ {member(fld)}.Clear(); }}")
            if is_message(fld) or is_text(fld) or is_bytes(fld):
                out.append(f"    const {t}& {n}(int index) const {{ return {member(fld)}.Get(index); }}")
                out.append(f"    {t}* mutable_{n}(int index) {{ return {member(fld)}.Mutable(index); }}")
                out.append(f"    {t}* add_{n}() {{ return {member(fld)}.Add(); }}")
                if not is_message(fld):
                    out.append(f"    void set_{n}(int index, const {t}& value) {{ *{member(fld)}.Mutable(index) = value; }}")
                    out.append(f"    void add_{n}(const {t}& value) {{ *{member(fld)}.Add() = value; }}")
            else:
                out.append(f"    {t} {n}(int index) const {{ return {member(fld)}.Get(index); }}")
                out.append(f"    void set_{n}(int index, {t} value) {{ {member(fld)}.Set(index, value); }}")
                out.append(f"    void add_{n}({t} value) {{ {member(fld)}.Add(value); }}")
            out.append(f"    const {rt}& {n}() const {{ return {member(fld)}; }}")
            out.append(f"    {rt}* mutable_{n}() {{ return &{member(fld)}; }}")
            continue
        out.append(f"    bool has_{n}() const {{ return {has_expr(fld)}; }}")
        out.append(f"    void clear_{n}();")
        if is_message(fld):
            out.append(f"    const {t}& {n}() const {{ return {member(fld)} ? *{member(fld)} : {t}::default_instance(); }}")
            out.append(f"    {t}* mutable_{n}();")
        elif is_text(fld) or is_bytes(fld):
            out.append(f"    const {t}& {n}() const {{ return *{member(fld)}; }}")
            out.append(f"    void set_{n}(const {t}& value) {{ *mutable_{n}() = value; }}")
            out.append(f"    {t}* mutable_{n}();")
        else:
            out.append(f"    {t} {n}() const {{ return {member(fld)}; }}")
            out.append(f"    void set_{n}({t} value) {{")
            out.append(f"        {set_bit(fld)}")
            out.append(f"        {member(fld)} = value;")
            out.append("    }")
    out.append("")
    out.append("private:")
    out.append(f"    friend void {register_name(f)}();")
    out.append(f"    friend void shutdownSchema_{f.ident}();")
    out.append("    void SharedCtor();")
    out.append("    void SharedDtor();")
    out.append("")
    for fld in m.fields:
        t = cpp_type(fld, f)
        if fld.repeated:
            out.append(f"    {repeated_type(fld, f)} {member(fld)};")
        elif is_message(fld) or is_text(fld) or is_bytes(fld):
            out.append(f"    {t}* {member(fld)};")
        else:
            out.append(f"    {t} {member(fld)};")
    out.append(f"    std::uint32_t has_bits_[{words}];")
    out.append("    mutable int cachedSize_;")
    out.append("")
    out.append(f"    static {name}* default_instance_;")
    out.append("};")
    out.append("")


def gen_header(f, files, can_fail):
    out = []
    out.append(f"// Generated by tools/gen_proto_classes.py from {f.path}.proto.  Do not edit; run the tool again.")
    out.append("#pragma once")
    out.append("")
    out.append("#include <cstdint>")
    out.append("")
    needs_repeated = any(fld.repeated for m in f.all_messages() for fld in m.fields)
    needs_values = any(fld.repeated and (is_text(fld) or is_bytes(fld)) for m in f.all_messages() for fld in m.fields)
    if needs_repeated:
        out.append("#include <google/protobuf/repeated_field.h>")
        out.append("")
    out.append('#include "base/collections/ByteBuffer.h"')
    out.append('#include "base/streams/ProtobufMessage.h"')
    if needs_values:
        out.append('#include "base/streams/ProtobufRepeated.h"')
    out.append('#include "base/text/String.h"')
    for imp in f.imports:
        out.append(f'#include "{header_name(imp)}"')
    out.append("")
    out.append(f"namespace {f.namespace} {{")
    out.append("")
    out.append(f"// Registers the file (and the files it imports) once: its default")
    out.append(f"// instances and their shutdown.")
    out.append(f"void {register_name(f)}();")
    out.append(f"void shutdownSchema_{f.ident}();")
    out.append("")
    for e in f.all_enums():
        gen_enum_decl(e, out)
    # Nested messages come first: the holder's accessors use them whole.
    order = []

    def post(m):
        for n in m.messages:
            post(n)
        order.append(m)

    for m in f.messages:
        post(m)
    # A message that embeds another of this file by value in an inline
    # accessor needs it declared first; declare them all up front.
    for m in order:
        out.append(f"class {m.cpp_name};")
    out.append("")
    deps = {}
    for m in order:
        deps[m] = [fld.type for fld in m.fields if is_message(fld) and fld.type.file is f and fld.type is not m]
    emitted = []

    def emit(m, stack=()):
        if m in emitted:
            return
        if m in stack:
            return
        for d in deps[m]:
            emit(d, stack + (m,))
        emitted.append(m)

    for m in order:
        emit(m)
    for m in emitted:
        gen_class_decl(m, f, can_fail, out)
    out.append(f"}}  // namespace {f.namespace}")
    return "\n".join(out) + "\n"


def gen_source(f, files, can_fail):
    out = []
    out.append(f"// Generated by tools/gen_proto_classes.py from {f.path}.proto.  Do not edit; run the tool again.")
    out.append(f'#include "{header_name(f.path)}"')
    out.append("")
    out.append("#include <google/protobuf/io/coded_stream.h>")
    out.append("")
    out.append("#include <utility>")
    out.append("")
    out.append(f"namespace {f.namespace} {{")
    out.append("")
    out.append("namespace wire = os::protobuf::wire;")
    out.append("")
    src = source_name(f.path)
    for e in f.all_enums():
        name = enum_cpp(e)
        out.append(f"bool {name}_IsValid(int value) {{")
        out.append("    switch (value) {")
        for number in sorted({n for _, n in e.values}):
            out.append(f"    case {number}:")
        out.append("        return true;")
        out.append("    default:")
        out.append("        return false;")
        out.append("    }")
        out.append("}")
        out.append("")
    for m in f.all_messages():
        gen_class_source(m, f, can_fail, src, out)
    # Registration.
    out.append("namespace {")
    out.append(f"bool registered_{f.ident} = false;")
    out.append("}  // namespace")
    out.append("")
    out.append(f"void shutdownSchema_{f.ident}() {{")
    for m in f.all_messages():
        out.append(f"    delete {m.cpp_name}::default_instance_;")
        out.append(f"    {m.cpp_name}::default_instance_ = nullptr;")
    out.append("}")
    out.append("")
    out.append(f"void {register_name(f)}() {{")
    out.append(f"    if (registered_{f.ident}) return;")
    out.append(f"    registered_{f.ident} = true;")
    out.append(f'    os::protobuf::verifyVersion(2005000, 2005000, "{src}");')
    for imp in f.imports:
        g = files[imp]
        out.append(f"    {g.namespace}::{register_name(g)}();")
    for m in f.all_messages():
        out.append(f"    {m.cpp_name}::default_instance_ = new {m.cpp_name}();")
    for m in f.all_messages():
        for fld in m.fields:
            if is_message(fld) and not fld.repeated:
                t = cpp_type(fld, f)
                out.append(f"    {m.cpp_name}::default_instance_->{member(fld)} = const_cast<{t}*>(&{t}::default_instance());")
    out.append(f"    os::protobuf::onShutdown(&shutdownSchema_{f.ident});")
    out.append("}")
    out.append("")
    out.append(f"}}  // namespace {f.namespace}")
    return "\n".join(out) + "\n"


def gen_class_source(m, f, can_fail, src, out):
    name = m.cpp_name
    words = max(1, (len(m.fields) + 31) // 32)
    by_number = sorted(m.fields, key=lambda x: x.number)
    out.append(f"{name}* {name}::default_instance_ = nullptr;")
    out.append("")
    out.append(f"{name}::{name}() {{ SharedCtor(); }}")
    out.append("")
    out.append(f"{name}::{name}(const {name}& from) : os::protobuf::Message() {{")
    out.append("    SharedCtor();")
    out.append("    MergeFrom(from);")
    out.append("}")
    out.append("")
    out.append(f"{name}& {name}::operator=(const {name}& from) {{")
    out.append("    CopyFrom(from);")
    out.append("    return *this;")
    out.append("}")
    out.append("")
    out.append(f"void {name}::SharedCtor() {{")
    for fld in m.fields:
        if fld.repeated:
            continue
        if is_text(fld):
            out.append(f"    {member(fld)} = os::protobuf::sharedEmptyText();")
        elif is_bytes(fld):
            out.append(f"    {member(fld)} = os::protobuf::sharedEmptyBytes();")
        elif is_message(fld):
            out.append(f"    {member(fld)} = nullptr;")
        else:
            out.append(f"    {member(fld)} = {default_value(fld, f)};")
    for w in range(words):
        out.append(f"    has_bits_[{w}] = 0;")
    out.append("    cachedSize_ = 0;")
    out.append("}")
    out.append("")
    out.append(f"{name}::~{name}() {{ SharedDtor(); }}")
    out.append("")
    out.append(f"void {name}::SharedDtor() {{")
    for fld in m.fields:
        if fld.repeated:
            continue
        if is_text(fld):
            out.append(f"    if ({member(fld)} != os::protobuf::sharedEmptyText()) delete {member(fld)};")
        elif is_bytes(fld):
            out.append(f"    if ({member(fld)} != os::protobuf::sharedEmptyBytes()) delete {member(fld)};")
    subs = [fld for fld in m.fields if is_message(fld) and not fld.repeated]
    if subs:
        out.append("    // The default instance points at other default instances, which it")
        out.append("    // does not own.")
        out.append("    if (this != default_instance_) {")
        for fld in subs:
            out.append(f"        delete {member(fld)};")
        out.append("    }")
    out.append("}")
    out.append("")
    out.append(f"const {name}& {name}::default_instance() {{")
    out.append(f"    if (default_instance_ == nullptr) {register_name(f)}();")
    out.append("    return *default_instance_;")
    out.append("}")
    out.append("")
    out.append(f"os::String {name}::GetTypeName() const {{ return os::String(u\"{m.type_name}\"); }}")
    out.append("")
    out.append(f"{name}* {name}::New() const {{ return new {name}; }}")
    out.append("")
    # Accessors out of line.
    for fld in m.fields:
        if fld.repeated:
            continue
        n = method_name(fld)
        t = cpp_type(fld, f)
        out.append(f"void {name}::clear_{n}() {{")
        if is_text(fld):
            out.append(f"    if ({member(fld)} != os::protobuf::sharedEmptyText()) {member(fld)}->setLength(0);")
        elif is_bytes(fld):
            out.append(f"    if ({member(fld)} != os::protobuf::sharedEmptyBytes()) {member(fld)}->resize(0);")
        elif is_message(fld):
            out.append(f"    if ({member(fld)} != nullptr) {member(fld)}->Clear();")
        else:
            out.append(f"    {member(fld)} = {default_value(fld, f)};")
        out.append(f"    {clear_bit(fld)}")
        out.append("}")
        out.append("")
        if is_text(fld) or is_bytes(fld) or is_message(fld):
            out.append(f"{t}* {name}::mutable_{n}() {{")
            out.append(f"    {set_bit(fld)}")
            if is_text(fld):
                out.append(f"    if ({member(fld)} == os::protobuf::sharedEmptyText()) {member(fld)} = new os::String;")
            elif is_bytes(fld):
                out.append(f"    if ({member(fld)} == os::protobuf::sharedEmptyBytes()) {member(fld)} = new os::ByteBuffer;")
            else:
                out.append(f"    if ({member(fld)} == nullptr) {member(fld)} = new {t};")
            out.append(f"    return {member(fld)};")
            out.append("}")
            out.append("")
    # MergeFrom.
    out.append(f"void {name}::MergeFrom(const {name}& from) {{")
    out.append("    if (&from == this) {")
    out.append(f'        os::protobuf::reportSelfMerge("{src}", __LINE__);')
    out.append("        // Merged from a copy: the repeated fields double, nothing breaks.")
    out.append(f"        const {name} copy(from);")
    out.append("        MergeFrom(copy);")
    out.append("        return;")
    out.append("    }")
    for fld in m.fields:
        if fld.repeated:
            out.append(f"    {member(fld)}.MergeFrom(from.{member(fld)});")
    singular = [fld for fld in m.fields if not fld.repeated]
    for g in range(0, len(m.fields), 8):
        group = [fld for fld in singular if g <= fld.index < g + 8]
        if not group:
            continue
        w = g // 32
        mask = 0xFF << (g % 32)
        out.append(f"    if ((from.has_bits_[{w}] & 0x{mask:08x}u) != 0) {{")
        for fld in group:
            n = method_name(fld)
            out.append(f"        if (from.has_{n}()) " + ("{" if True else ""))
            if is_text(fld) or is_bytes(fld):
                out.append(f"            *mutable_{n}() = from.{n}();")
            elif is_message(fld):
                out.append(f"            mutable_{n}()->MergeFrom(from.{n}());")
            else:
                out.append(f"            set_{n}(from.{member(fld)});")
            out.append("        }")
        out.append("    }")
    out.append("}")
    out.append("")
    out.append(f"void {name}::CopyFrom(const {name}& from) {{")
    out.append("    if (&from == this) return;")
    out.append("    Clear();")
    out.append("    MergeFrom(from);")
    out.append("}")
    out.append("")
    out.append(f"void {name}::CheckTypeAndMergeFrom(const os::protobuf::Message& from) {{")
    out.append(f"    MergeFrom(static_cast<const {name}&>(from));")
    out.append("}")
    out.append("")
    # Clear.
    out.append(f"void {name}::Clear() {{")
    for g in range(0, len(m.fields), 8):
        group = [fld for fld in singular if g <= fld.index < g + 8]
        if not group:
            continue
        w = g // 32
        mask = 0xFF << (g % 32)
        out.append(f"    if ((has_bits_[{w}] & 0x{mask:08x}u) != 0) {{")
        for fld in group:
            n = method_name(fld)
            if is_text(fld):
                out.append(f"        if (has_{n}() && {member(fld)} != os::protobuf::sharedEmptyText()) {member(fld)}->setLength(0);")
            elif is_bytes(fld):
                out.append(f"        if (has_{n}() && {member(fld)} != os::protobuf::sharedEmptyBytes()) {member(fld)}->resize(0);")
            elif is_message(fld):
                out.append(f"        if (has_{n}() && {member(fld)} != nullptr) {member(fld)}->Clear();")
            else:
                out.append(f"        {member(fld)} = {default_value(fld, f)};")
        out.append("    }")
    for fld in m.fields:
        if fld.repeated:
            out.append(f"    {member(fld)}.Clear();")
    for w in range(words):
        out.append(f"    has_bits_[{w}] = 0;")
    out.append("}")
    out.append("")
    # IsInitialized.
    out.append(f"bool {name}::IsInitialized() const {{")
    if not can_fail[m]:
        out.append("    return true;")
    else:
        masks = [0] * words
        for fld in m.fields:
            if fld.label == "required":
                w, b = bit(fld)
                masks[w] |= b
        for w, mask in enumerate(masks):
            if mask:
                out.append(f"    if ((has_bits_[{w}] & 0x{mask:08x}u) != 0x{mask:08x}u) return false;")
        for fld in m.fields:
            if not is_message(fld) or not can_fail[fld.type]:
                continue
            n = method_name(fld)
            if fld.repeated:
                out.append(f"    for (int i = 0; i < {member(fld)}.size(); ++i)")
                out.append(f"        if (!{member(fld)}.Get(i).IsInitialized()) return false;")
            else:
                out.append(f"    if (has_{n}() && !{n}().IsInitialized()) return false;")
        out.append("    return true;")
    out.append("}")
    out.append("")
    # Parsing.
    out.append(f"bool {name}::MergePartialFromCodedStream(google::protobuf::io::CodedInputStream* input) {{")
    out.append("    for (;;) {")
    out.append("        if (wire::atEmbeddedEnd(input)) return true;")
    out.append("        const std::uint32_t tag = input->ReadTag();")
    out.append("        switch (tag) {")
    for fld in by_number:
        wt = wire_type(fld)
        n = method_name(fld)
        out.append(f"        case wire::makeTag({fld.number}, {wt}): {{")
        gen_read_value(fld, f, out, "            ")
        out.append("            continue;")
        out.append("        }")
        if fld.repeated and wt != 2:
            out.append(f"        case wire::makeTag({fld.number}, wire::kLengthDelimited): {{")
            out.append("            // A packed block reads like its elements one by one.")
            out.append("            int length;")
            out.append("            if (!wire::readLength(input, &length)) return false;")
            out.append("            const google::protobuf::io::CodedInputStream::Limit limit = input->PushLimit(length);")
            out.append("            while (input->BytesUntilLimit() > 0) {")
            gen_read_value(fld, f, out, "                ")
            out.append("            }")
            out.append("            input->PopLimit(limit);")
            out.append("            continue;")
            out.append("        }")
    out.append("        default:")
    out.append("            break;")
    out.append("        }")
    out.append("        if (tag == 0 || (tag & 7) == wire::kEndGroup) return true;")
    out.append("        if (!wire::skipField(input, tag)) return false;")
    out.append("    }")
    out.append("}")
    out.append("")
    # ByteSize.
    out.append(f"int {name}::ByteSize() const {{")
    out.append("    int total = 0;")
    for fld in m.fields:
        ts = f"{(1 if fld.number < 16 else 2 if fld.number < 2048 else 3)}"
        n = method_name(fld)
        if fld.repeated:
            if is_message(fld):
                out.append(f"    total += {ts} * {member(fld)}.size();")
                out.append(f"    for (int i = 0; i < {member(fld)}.size(); ++i) {{")
                out.append(f"        const int size = {member(fld)}.Get(i).ByteSize();")
                out.append("        total += wire::varintSize(static_cast<std::uint32_t>(size)) + size;")
                out.append("    }")
            elif is_text(fld):
                out.append(f"    total += {ts} * {member(fld)}.size();")
                out.append(f"    for (int i = 0; i < {member(fld)}.size(); ++i) total += wire::textSize({member(fld)}.Get(i));")
            elif is_bytes(fld):
                out.append(f"    total += {ts} * {member(fld)}.size();")
                out.append(f"    for (int i = 0; i < {member(fld)}.size(); ++i) total += wire::bytesSize({member(fld)}.Get(i));")
            elif wire_type(fld) == 5:
                out.append(f"    total += ({ts} + 4) * {member(fld)}.size();")
            else:
                out.append(f"    total += {ts} * {member(fld)}.size();")
                out.append(f"    for (int i = 0; i < {member(fld)}.size(); ++i)")
                out.append(f"        total += {value_size(fld, member(fld) + '.Get(i)')};")
            continue
        out.append(f"    if ({has_expr(fld)}) {{")
        if is_message(fld):
            out.append(f"        const int size = {n}().ByteSize();")
            out.append(f"        total += {ts} + wire::varintSize(static_cast<std::uint32_t>(size)) + size;")
        elif is_text(fld):
            out.append(f"        total += {ts} + wire::textSize(*{member(fld)});")
        elif is_bytes(fld):
            out.append(f"        total += {ts} + wire::bytesSize(*{member(fld)});")
        elif wire_type(fld) == 5:
            out.append(f"        total += {ts} + 4;")
        else:
            out.append(f"        total += {ts} + {value_size(fld, member(fld))};")
        out.append("    }")
    out.append("    cachedSize_ = total;")
    out.append("    return total;")
    out.append("}")
    out.append("")
    # Writing.
    out.append(f"void {name}::SerializeWithCachedSizes(google::protobuf::io::CodedOutputStream* output) const {{")
    if not m.fields:
        out.append("    (void)output;")
    for fld in by_number:
        n = method_name(fld)
        if fld.repeated:
            out.append(f"    for (int i = 0; i < {member(fld)}.size(); ++i)")
            out.append(f"        {write_call(fld, member(fld) + '.Get(i)')};")
        else:
            out.append(f"    if ({has_expr(fld)}) {write_call(fld, ('*' if (is_text(fld) or is_bytes(fld)) else '') + member(fld) if not is_message(fld) else n + '()')};")
    out.append("}")
    out.append("")
    # Writing into an array: the same bytes, without a coded stream per
    # message.  Embedded messages are of final classes, so their own array
    # writers are called directly.
    out.append(f"std::uint8_t* {name}::SerializeWithCachedSizesToArray(std::uint8_t* target) const {{")
    for fld in by_number:
        n = method_name(fld)
        if fld.repeated:
            out.append(f"    for (int i = 0; i < {member(fld)}.size(); ++i) {{")
            for line in array_write(fld, member(fld) + ".Get(i)"):
                out.append("        " + line)
            out.append("    }")
        else:
            expr = ('*' + member(fld)) if (is_text(fld) or is_bytes(fld)) else (n + "()" if is_message(fld) else member(fld))
            out.append(f"    if ({has_expr(fld)}) {{")
            for line in array_write(fld, expr):
                out.append("        " + line)
            out.append("    }")
    out.append("    return target;")
    out.append("}")
    out.append("")


def value_size(fld, expr):
    t = fld.type
    if isinstance(t, Enum) or t == "int32":
        return f"wire::int32Size(static_cast<std::int32_t>({expr}))"
    if t == "bool":
        return "1"
    return f"wire::varintSize({expr})"


def write_call(fld, expr):
    t = fld.type
    if isinstance(t, Message):
        return f"wire::writeMessage(output, {fld.number}, {expr})"
    if t == "string":
        return f"wire::writeText(output, {fld.number}, {expr})"
    if t == "bytes":
        return f"wire::writeBytes(output, {fld.number}, {expr})"
    if isinstance(t, Enum) or t == "int32":
        return f"wire::writeInt32(output, {fld.number}, static_cast<std::int32_t>({expr}))"
    if t == "uint32":
        return f"wire::writeUInt32(output, {fld.number}, {expr})"
    if t == "bool":
        return f"wire::writeBool(output, {fld.number}, {expr})"
    if t == "float":
        return f"wire::writeFloat(output, {fld.number}, {expr})"
    return f"wire::writeFixed32(output, {fld.number}, static_cast<std::uint32_t>({expr}))"


def array_write(fld, expr):
    t = fld.type
    num = fld.number
    if isinstance(t, Message):
        return [f"target = wire::writeMessageHeadToArray({num}, {expr}, target);",
                f"target = {expr}.SerializeWithCachedSizesToArray(target);"]
    if t == "string":
        return [f"target = wire::writeTextToArray({num}, {expr}, target);"]
    if t == "bytes":
        return [f"target = wire::writeBytesToArray({num}, {expr}, target);"]
    if isinstance(t, Enum) or t == "int32":
        return [f"target = wire::writeInt32ToArray({num}, static_cast<std::int32_t>({expr}), target);"]
    if t == "uint32":
        return [f"target = wire::writeUInt32ToArray({num}, {expr}, target);"]
    if t == "bool":
        return [f"target = wire::writeBoolToArray({num}, {expr}, target);"]
    if t == "float":
        return [f"target = wire::writeFloatToArray({num}, {expr}, target);"]
    return [f"target = wire::writeFixed32ToArray({num}, static_cast<std::uint32_t>({expr}), target);"]


def gen_read_value(fld, f, out, ind):
    t = fld.type
    n = method_name(fld)
    mem = member(fld)
    ct = cpp_type(fld, f)
    if isinstance(t, Message):
        target = f"{mem}.Add()" if fld.repeated else f"mutable_{n}()"
        out.append(f"{ind}if (!wire::readMessage(input, {target})) return false;")
        return
    if t == "string":
        target = f"{mem}.Add()" if fld.repeated else f"mutable_{n}()"
        out.append(f"{ind}if (!wire::readText(input, {target})) return false;")
        return
    if t == "bytes":
        target = f"{mem}.Add()" if fld.repeated else f"mutable_{n}()"
        out.append(f"{ind}if (!wire::readBytes(input, {target})) return false;")
        return
    if t == "bool":
        out.append(f"{ind}bool value;")
        out.append(f"{ind}if (!wire::readBool(input, &value)) return false;")
        store = "value"
    elif t == "float":
        out.append(f"{ind}float value;")
        out.append(f"{ind}if (!wire::readFloat(input, &value)) return false;")
        store = "value"
    elif wire_type(fld) == 5:
        out.append(f"{ind}std::uint32_t value;")
        out.append(f"{ind}if (!wire::readFixed32(input, &value)) return false;")
        store = f"static_cast<{ct}>(value)"
    else:
        out.append(f"{ind}std::uint32_t value;")
        out.append(f"{ind}if (!wire::readVarint(input, &value)) return false;")
        store = f"static_cast<{ct}>(value)"
    if isinstance(t, Enum):
        valid = (t.file.namespace + "::" if t.file is not f else "") + enum_cpp(t) + "_IsValid"
        out.append(f"{ind}// An undeclared value is dropped and leaves the field as it was.")
        out.append(f"{ind}if (!{valid}(static_cast<int>(value))) continue;")
    if fld.repeated:
        out.append(f"{ind}{mem}.Add({store});")
    else:
        out.append(f"{ind}{mem} = {store};")
        out.append(f"{ind}{set_bit(fld)}")


def gen_registration(order, files):
    out = []
    out.append("// Generated by tools/gen_proto_classes.py.  Do not edit; run the tool again.")
    out.append("//")
    out.append("// Registers every schema file at start-up, in this order; each also")
    out.append("// registers its imports first, so the order only decides when a file is")
    out.append("// done.")
    for path in order:
        out.append(f'#include "{header_name(path)}"')
    out.append('#include "base/memory/StringPool.h"')
    out.append("")
    out.append("namespace proto {")
    out.append("namespace {")
    out.append("")
    out.append("struct RegisterAll {")
    out.append("    RegisterAll() {")
    for path in order:
        f = files[path]
        out.append("        os::StringPool::ensureInstance();")
        out.append(f"        {f.namespace}::{register_name(f)}();")
    out.append("    }")
    out.append("};")
    out.append("")
    out.append("const RegisterAll registerAll;")
    out.append("")
    out.append("}  // namespace")
    out.append("}  // namespace proto")
    return "\n".join(out) + "\n"


def testing_preamble(order, header):
    """The opening lines of a test-only source over every schema file."""
    out = []
    out.append("// Generated by tools/gen_proto_classes.py.  Do not edit; run the tool again.")
    out.append(f'#include "{header}"')
    out.append("")
    for path in order:
        out.append(f'#include "{header_name(path)}"')
    out.append("")
    out.append("namespace proto::testing {")
    out.append("")
    out.append("namespace {")
    out.append("")
    return out


def gen_type_table(order, files, header):
    out = testing_preamble(order, header)
    out.append("const MessageType kTypes[] = {")
    for path in order:
        for m in files[path].all_messages():
            out.append(f'    {{u"{m.type_name}", [] {{ return static_cast<os::protobuf::Message*>(new {m.qualified}); }}}},')
    out.append("};")
    out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("std::span<const MessageType> messageTypes() { return kTypes; }")
    out.append("")
    out.append("}  // namespace proto::testing")
    return "\n".join(out) + "\n"


def gen_randomizer(order, files, header):
    """One function per message that fills every field through its
    accessors from a proto::testing::Random: required fields always,
    optional ones with gaps, repeated ones 0 to 5 times, enums going round
    their declared values."""
    out = testing_preamble(order, header)
    messages = [m for path in order for m in files[path].all_messages()]
    for m in messages:
        out.append(f"void fill({m.qualified}& message, Random& random);")
    out.append("")

    def value(fld):
        t = fld.type
        if t == "string":
            return "random.text()"
        if t == "bytes":
            return "random.bytes()"
        if t == "bool":
            return "random.flag()"
        if t == "float":
            return "random.real()"
        if t in ("int32", "sfixed32"):
            return "random.int32()"
        return "random.uint32()"

    for m in messages:
        out.append(f"void fill({m.qualified}& message, Random& random) {{")
        if not m.fields:
            out.append("    (void)message;")
            out.append("    (void)random;")
        for fld in m.fields:
            n = method_name(fld)
            if is_enum(fld):
                values = ", ".join(str(number) for _, number in fld.type.values)
                out.append(f"    static const int k_{fld.name}[] = {{{values}}};")
                v = f"static_cast<{enum_qualified(fld.type)}>(random.cycle(k_{fld.name}))"
            elif is_message(fld):
                v = None
            else:
                v = value(fld)
            if fld.repeated:
                out.append("    for (int i = random.count(); i > 0; --i)")
                out.append(f"        fill(*message.add_{n}(), random);" if v is None else f"        message.add_{n}({v});")
                continue
            ind = "    "
            if fld.label != "required":
                out.append("    if (random.present())")
                ind = "        "
            out.append(f"{ind}fill(*message.mutable_{n}(), random);" if v is None else f"{ind}message.set_{n}({v});")
        out.append("}")
        out.append("")
    out.append("struct Filler {")
    out.append("    const char16_t* name;")
    out.append("    void (*fill)(os::protobuf::Message& message, Random& random);")
    out.append("};")
    out.append("")
    out.append("const Filler kFillers[] = {")
    for m in messages:
        out.append(f'    {{u"{m.type_name}", [](os::protobuf::Message& message, Random& random) {{ fill(static_cast<{m.qualified}&>(message), random); }}}},')
    out.append("};")
    out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("bool randomize(os::protobuf::Message& message, Random& random) {")
    out.append("    const os::String name = message.GetTypeName();")
    out.append("    for (const Filler& filler : kFillers) {")
    out.append("        if (name == filler.name) {")
    out.append("            filler.fill(message, random);")
    out.append("            return true;")
    out.append("        }")
    out.append("    }")
    out.append("    return false;")
    out.append("}")
    out.append("")
    out.append("}  // namespace proto::testing")
    return "\n".join(out) + "\n"


def generate(schemas, order, registration=True, type_table=None, randomizer=None):
    files = {}
    pending = list(order)
    while pending:
        path = pending.pop(0)
        if path in files:
            continue
        files[path] = parse_file(schemas, path)
        pending.extend(files[path].imports)
    for path in files:
        if path not in order:
            raise SchemaError(f"{path} is imported but not in the registration order")
    can_fail = resolve(files)
    outputs = {}
    for path in order:
        f = files[path]
        outputs[path + ".pb.h"] = gen_header(f, files, can_fail)
        outputs[path + ".pb.cpp"] = gen_source(f, files, can_fail)
    if registration:
        outputs["Registration.pb.cpp"] = gen_registration(order, files)
    if type_table:
        header, source = type_table
        outputs[os.path.relpath(source, OUT)] = gen_type_table(order, files, header)
    if randomizer:
        header, source = randomizer
        outputs[os.path.relpath(source, OUT)] = gen_randomizer(order, files, header)
    return outputs


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--schemas", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--check", action="store_true", help="compare instead of writing")
    parser.add_argument("--no-registration", action="store_true",
                        help="no start-up registration: the files register on first use")
    parser.add_argument("--type-table", nargs=2, metavar=("HEADER", "SOURCE"),
                        help="also a table of every message type by name (for tests), declared in HEADER")
    parser.add_argument("--randomizer", nargs=2, metavar=("HEADER", "SOURCE"),
                        help="also a filler of every message type with random values (for tests), "
                             "declared in HEADER")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    global OUT
    OUT = args.out.rstrip("/")
    try:
        outputs = generate(args.schemas, args.files, not args.no_registration, args.type_table, args.randomizer)
    except SchemaError as e:
        print(f"gen_proto_classes: {e}", file=sys.stderr)
        return 2
    stale = []
    for rel, text in sorted(outputs.items()):
        path = os.path.join(args.out, rel)
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old == text:
            continue
        if args.check:
            stale.append(path)
            continue
        os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    if stale:
        for path in stale:
            print(f"gen_proto_classes: {path} differs from what the schemas give", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
