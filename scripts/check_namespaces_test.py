#!/usr/bin/env python3
"""Cases of scripts/check_namespaces.py: what file scope may and may not hold."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_namespaces  # noqa: E402


NAMESPACES = {"os", "platform", "graphics"}


def problems(text):
    return [what for _, what in check_namespaces.file_scope_problems("x.cpp", text, NAMESPACES)]


class FileScope(unittest.TestCase):
    def test_declarations_outside_every_namespace_are_reported(self):
        cases = [
            ("class Surface {\n};\n", ["class Surface"]),
            ("struct Point;\n", ["struct Point"]),
            ("struct FTFace;\n", ["struct FTFace"]),
            ("using Rect = os::Rect;\n", ["using Rect = os::Rect"]),
            ("int count = 0;\n", ["int count = 0"]),
            ("void Painter::fill() {\n}\n", ["void Painter::fill()"]),
            ("namespace geom {\nint f();\n}\n", ["namespace geom"]),
            ("template <>\nstruct os::RefCounting<Plain> {\n};\n",
             ["template <>\nstruct os::RefCounting<Plain>"]),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual([" ".join(p.split()) for p in problems(text)],
                                 [" ".join(e.split()) for e in expected])

    def test_area_namespaces_entry_points_and_system_types_pass(self):
        cases = [
            "namespace graphics {\nclass Surface {\n};\n}  // namespace graphics\n",
            "namespace os::testing {\nstruct TempFolder;\n}\n",
            "namespace os {\nclass InputStream;\n}\nnamespace graphics {\nint f();\n}\n",
            "namespace {\nstruct Local {\n};\n}\n",
            "int main(int argc, char** argv) {\n    return 0;\n}\n",
            'extern "C" int LLVMFuzzerTestOneInput(const unsigned char* d, unsigned long n) {\n'
            "    return 0;\n}\n",
            'extern "C" const char* __asan_default_options() { return "detect_leaks=1"; }\n',
            "struct SDL_Window;\nunion SDL_Event;\nstruct termios;\n",
            "struct FT_FaceRec_;\nstruct FT_LibraryRec_;\nstruct FT_StreamRec_;\n",
            "using namespace graphics;\n",
            "namespace google::protobuf {\nclass MessageLite;\n}\n",
        ]
        for text in cases:
            with self.subTest(text=text):
                self.assertEqual(problems(text), [])

    def test_literals_and_comments_do_not_open_or_close_scopes(self):
        text = (
            "namespace os {\n"
            "// a comment with a brace {\n"
            "/* and } another */\n"
            "const char16_t* kOpen = u\"{\";\n"
            "const char16_t kClose = u'}';\n"
            "const char16_t kQuote = u'\\'';\n"
            "const int kMillion = 1'000'000;\n"
            "const char* kRaw = R\"x(}{)x\";\n"
            "#define BRACE {\n"
            "class Inside {\n"
            "};\n"
            "}  // namespace os\n"
        )
        self.assertEqual(problems(text), [])


if __name__ == "__main__":
    unittest.main()
