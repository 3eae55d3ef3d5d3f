#!/usr/bin/env python3
"""Cases of scripts/unity_groups.py: which test files may share a batch."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import unity_groups  # noqa: E402


def wrap(body, using=""):
    return "#include <gtest/gtest.h>\n" + using + "namespace os {\nnamespace {\n" + body + \
        "\n}  // namespace\n}  // namespace os\n"


class Batches(unittest.TestCase):
    def test_files_that_define_the_same_name_are_kept_apart(self):
        cases = [
            ("struct", "struct Counter : Listener {\n  int n = 0;\n};",
             "struct Counter {\n};"),
            ("class", "class FakeSource final : public Source {\n};", "class FakeSource;"),
            ("alias", "using Bytes = std::vector<std::uint8_t>;", "using Bytes = std::string;"),
            ("using-declaration", "using testing::dejaVuCache;",
             "std::unique_ptr<FontCache> dejaVuCache() {\n}"),
            ("function", "std::u16string u16(const String& s) {\n  return {};\n}",
             "std::string u16(const char* s) { return s; }"),
            ("template", "template <typename T>\nstd::vector<T> contents(const List<T>& l) {\n}",
             "std::map<int, int> contents(const Map& m) {\n}"),
            ("constant", "constexpr std::uint32_t kRed = 0xFFFF0000;",
             "const Color kRed{255, 0, 0};"),
            ("second declarator", "constexpr Color kRoad = 1, kOutline = 2, kRoute = 3;",
             "constexpr Color kOutline = 0xFF404040u;"),
            ("array", "const char kHeader[] = \"abc\";", "static const std::uint8_t kHeader[4] = {};"),
            ("attribute", "[[noreturn]] void fail() { throw 1; }", "[[nodiscard]] int fail(int code);"),
            ("operator", "bool operator==(const Run& a, const Run& b) {\n}",
             "bool operator==(const Run& a, const Run& b) { return true; }"),
            ("macro", "#define EXPECT_PIXEL(x) x", "#define EXPECT_PIXEL(x, y) x"),
            ("test", "TEST(Reader, Empty) {\n}", "TEST(Reader, Empty) {\n  EXPECT_TRUE(1);\n}"),
        ]
        for what, first, second in cases:
            with self.subTest(what=what):
                self.assertEqual(unity_groups.batches([wrap(first), wrap(second)], 8), [0, 1])

    def test_files_that_alias_a_name_to_the_same_type_share_a_batch(self):
        alias = "using Bytes = std::vector<std::uint8_t>;\n"
        texts = [wrap(alias + "void a() {\n}"), wrap("using Bytes =  std::vector<std::uint8_t> ;\nvoid b() {\n}"),
                 wrap("using Bytes = std::string;\nvoid c() {\n}"), wrap("void Bytes() {\n}"),
                 wrap(alias + "int Bytes2 = 1;")]
        self.assertEqual(unity_groups.batches(texts, 8), [0, 0, 1, 2, 0])

    def test_files_without_shared_names_share_a_batch_up_to_its_size(self):
        texts = [wrap("struct Helper%d {\n};\nTEST(Suite%d, Works) {\n  int local = %d;\n}" % (i, i, i))
                 for i in range(5)]
        self.assertEqual(unity_groups.batches(texts, 8), [0, 0, 0, 0, 0])
        self.assertEqual(unity_groups.batches(texts, 2), [0, 0, 1, 1, 2])

    def test_a_later_file_fills_the_first_batch_with_room(self):
        texts = [wrap("int shared() { return 1; }"), wrap("int shared() { return 2; }"),
                 wrap("int other() { return 3; }")]
        self.assertEqual(unity_groups.batches(texts, 8), [0, 1, 0])

    def test_names_in_bodies_comments_and_namespaces_do_not_count(self):
        first = wrap("// struct Counter {};\n/* int shared() { */\nvoid a() {\n  int value = 1;\n}")
        second = wrap("struct Other {\n  int value = 2;\n};\nvoid b() {\n  return;\n}")
        self.assertEqual(unity_groups.batches([first, second], 8), [0, 0])

    def test_the_same_using_declaration_in_two_files_is_no_clash(self):
        texts = [wrap("using os::Rect;\nvoid a() {}"), wrap("using os::Rect;\nvoid b() {}")]
        self.assertEqual(unity_groups.batches(texts, 8), [0, 0])

    def test_using_directives_keep_files_apart_unless_they_agree(self):
        plain = wrap("void a() {}")
        using = wrap("void b() {}", "using namespace os::testing;\n")
        same = wrap("void c() {}", "using namespace os::testing;\n")
        self.assertEqual(unity_groups.batches([plain, using, same], 8), [0, 1, 1])

    def test_a_helper_is_kept_from_a_mate_whose_header_defines_its_name(self):
        # Blur.cpp's own Pixel32 made the header's Pixel32 ambiguous in the
        # code of a mate that includes the header.
        helper = wrap("struct Pixel32 {\n};\nvoid blur() {}")
        mate = wrap("void plot() {}")
        apart = unity_groups.batches([helper, mate], 8, [set(), {"Pixel32"}])
        self.assertEqual(apart, [0, 1])
        self.assertEqual(unity_groups.batches([mate, helper], 8, [{"Pixel32"}, set()]), [0, 1])
        # A function that the file's own header declares is the header's,
        # not a helper: files that include that header may share its batch.
        defined = wrap("int compare(int a, int b) {\n  return a - b;\n}")
        user = wrap("void sort() {}")
        self.assertEqual(
            unity_groups.batches([defined, user], 8, [{"compare"}, {"compare"}]), [0, 0])

    def test_headers_are_followed_through_the_headers_they_include(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        root = scratch.name
        os.makedirs(os.path.join(root, "area"))
        with open(os.path.join(root, "area", "Outer.h"), "w") as f:
            f.write('#pragma once\n#include "area/Inner.h"\nstruct Outer {\n};\n')
        with open(os.path.join(root, "area", "Inner.h"), "w") as f:
            f.write('#pragma once\n#include "area/Outer.h"\nstruct Inner {\n};\n')
        closure = unity_groups.IncludeClosure(root)
        names = closure.names_included_by('#include "area/Outer.h"\n#include <vector>\n')
        self.assertEqual(names, {"Outer", "Inner"})


if __name__ == "__main__":
    unittest.main()
