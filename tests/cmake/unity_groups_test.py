#!/usr/bin/env python3
"""The unity grouping's reader finds every file-local name, so two files defining one never share a unity file."""
import os
import re
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake"))
import unity_groups  # noqa: E402


def names(code):
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as f:
        f.write(code)
    try:
        body, _ = unity_groups.read(f.name)
    finally:
        os.unlink(f.name)
    return unity_groups.local_names(body)


class LocalNames(unittest.TestCase):
    def test_declarations_in_an_anonymous_namespace(self):
        cases = [
            ("ValueMap shot(const ValueMap& extra = {})\n{\n    return extra;\n}\n", "shot"),
            ("ValueMap shot(const ValueMap& extra = {{\"a\", 1}}, int n = 2) { return extra; }\n", "shot"),
            ("const char* kNames[] = {\"a\", \"b\"};\n", "kNames"),
            ("constexpr int kTable[2][3] = {{1, 2, 3}, {4, 5, 6}};\n", "kTable"),
            ("struct Row { int a; };\nconst Row kRows[] = {{1}, {2}};\n", "kRows"),
            ("int count = 0;\n", "count"),
            ("Vec2 place{1, 2};\n", "place"),
            ("void run(int n) { for (int k = 0; k < n; ++k) {} }\n", "run"),
        ]
        for code, name in cases:
            with self.subTest(code=code):
                self.assertIn(name, names("namespace {\n" + code + "}\n"))

    def test_names_after_a_braced_default_are_still_seen(self):
        found = names("namespace {\nint first(const Map& m = {}) { return 1; }\nint second() { return 2; }\n}\n")
        self.assertEqual({"first", "second"} - found, set())

    def test_static_array_at_file_scope(self):
        self.assertIn("kSizes", names("static const int kSizes[] = {1, 2};\n"))

    def test_named_namespace_declarations_are_not_file_local(self):
        self.assertEqual(names("namespace engine {\nint shared(const Map& m = {}) { return 0; }\n}\n"), set())

    def test_two_files_with_one_braced_default_helper_stay_apart(self):
        code = "namespace {\nValueMap shot(const ValueMap& extra = {}) { return extra; }\n}\n"
        files = []
        for _ in range(2):
            f = tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False)
            f.write(code)
            f.close()
            files.append(f.name)
        out = tempfile.NamedTemporaryFile("w", suffix=".cmake", delete=False)
        try:
            unity_groups.group(out, 8, "t", files)
            out.close()
            with open(out.name) as written:
                self.assertNotIn("bq_unity_file", written.read())
        finally:
            for name in files + [out.name]:
                os.unlink(name)


def grouped(sources, size=8):
    """The unity files group() writes for the given file texts, as lists of their indices in `sources`."""
    root = tempfile.mkdtemp()
    paths = []
    for index, text in enumerate(sources):
        paths.append(os.path.join(root, "f%d.cpp" % index))
        with open(paths[-1], "w") as f:
            f.write(text)
    out = os.path.join(root, "groups.cmake")
    with open(out, "w") as f:
        unity_groups.group(f, size, "t", paths)
    with open(out) as f:
        written = f.read()
    groups = []
    for call in written.split("bq_unity_file(")[1:]:
        groups.append([paths.index(p) for p in re.findall(r"\[==\[(.*?)\]==\]", call)])
    return groups


class LastFiles(unittest.TestCase):
    helper = "namespace {\nint helper() { return 1; }\n}\n"
    other = "namespace {\nint other() { return 2; }\n}\n"
    using = "using namespace engine;\nint useIt() { return 3; }\n"
    macro = "#define TWICE(x) (2 * (x))\nint twice() { return TWICE(4); }\n"

    def test_a_file_whose_directive_or_macro_reaches_the_files_after_it_goes_last(self):
        for tail in (self.using, self.macro):
            with self.subTest(tail=tail):
                self.assertEqual(grouped([tail, self.helper, self.other]), [[1, 2, 0]])

    def test_one_such_file_per_group(self):
        self.assertEqual(grouped([self.using, self.macro, self.helper, self.other]), [[2, 3, 0]])

    def test_files_using_namespaces_follow_one_another_while_each_uses_those_before_it(self):
        engine = "using namespace engine;\nint %s() { return 4; }\n"
        network = "using namespace engine;\nusing namespace engine::network;\nint %s() { return 5; }\n"
        cases = [
            ([engine % "a", engine % "b", self.helper, self.other], [[2, 3, 0, 1]]),
            ([engine % "a", network % "b", self.helper, self.other], [[2, 3, 0, 1]]),
            ([network % "a", engine % "b", self.helper, self.other], [[2, 3, 0]]),
            ([engine % "a", "using namespace other;\nint b();\n", self.helper, self.other], [[2, 3, 0]]),
            ([self.macro, engine % "a", self.helper, self.other], [[2, 3, 0]]),
        ]
        for sources, groups in cases:
            with self.subTest(sources=sources):
                self.assertEqual(grouped(sources), groups)

    def test_it_stays_out_of_a_group_one_of_whose_file_local_names_it_mentions(self):
        calls = "using namespace engine;\nint useIt() { return helper(); }\n"
        self.assertEqual(grouped([calls, self.helper, self.other]), [[1, 2]])

    def test_a_full_group_takes_no_more(self):
        self.assertEqual(grouped([self.using, self.helper, self.other], size=2), [[1, 2]])


class Aliases(unittest.TestCase):
    names = "namespace {\nusing Names = std::vector<std::string>;\nint %s() { return 1; }\n}\n"

    def test_files_that_alias_a_name_alike_share_a_unity_file(self):
        self.assertEqual(grouped([self.names % "first", self.names % "second"]), [[0, 1]])

    def test_an_alias_clashes_with_another_spelling_or_another_kind_of_declaration(self):
        others = ["namespace {\nusing Names = std::vector<std::string_view>;\n}\n",
                  "namespace {\nint Names() { return 2; }\n}\n",
                  "namespace {\nusing bqtest::Names;\n}\n",
                  "static const char* Names[] = {\"a\"};\n"]
        for other in others:
            with self.subTest(other=other):
                self.assertEqual(grouped([self.names % "first", other]), [])
                self.assertEqual(grouped([other, self.names % "first"]), [])


class KeptAlone(unittest.TestCase):
    def alone(self, files, path):
        root = tempfile.mkdtemp()
        old_root = unity_groups._root
        unity_groups._root = root
        unity_groups._macro_seen.clear()
        try:
            for name, text in files.items():
                full = os.path.join(root, name)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w") as f:
                    f.write(text)
            return unity_groups.read(os.path.join(root, path))[1]
        finally:
            unity_groups._root = old_root
            unity_groups._macro_seen.clear()

    def test_a_file_that_defines_a_macro(self):
        self.assertTrue(self.alone({"a.cpp": "#define TWICE(x) (2 * (x))\n"}, "a.cpp"))

    def test_a_file_that_includes_x11_through_a_header_of_the_tree(self):
        files = {"t/wm.h": "#pragma once\n#include <X11/Xlib.h>\n", "t/a.cpp": '#include "t/wm.h"\nint f();\n',
                 "t/b.cpp": '#include <vector>\n#include "t/c.h"\n', "t/c.h": "#pragma once\n"}
        self.assertTrue(self.alone(files, "t/a.cpp"))
        self.assertFalse(self.alone(files, "t/b.cpp"))


if __name__ == "__main__":
    unittest.main()
