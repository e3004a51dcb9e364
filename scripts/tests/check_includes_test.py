#!/usr/bin/env python3
"""scripts/check-includes on a small tree of its own: what it rejects, named by file and line."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.realpath(__file__))),
                      "check-includes")

# target -> (type, folder, sources, links, interface links)
TARGETS = {
    "base": ("STATIC_LIBRARY", "base", ["Base.cpp"], [], []),
    # mid keeps base to itself: its users link base's code, not its headers.
    "mid": ("STATIC_LIBRARY", "mid", ["Mid.cpp"], ["base"], ["$<LINK_ONLY:base>"]),
    "records": ("INTERFACE_LIBRARY", "mid", ["Records.h"], [], ["base"]),
    "app": ("STATIC_LIBRARY", "app", ["App.cpp"], ["mid", "Qt6::Core"], []),
    "app_test": ("EXECUTABLE", "app/tests", ["AppTest.cpp"], ["app", "base"], []),
    "other_test": ("EXECUTABLE", "other/tests", ["OtherTest.cpp"], ["mid", "records"], []),
    # A library of one source taken from mid's folder owns that source's header alone.
    "parser": ("STATIC_LIBRARY", "fuzz", ["../mid/Parse.cpp"], [], []),
    # Programs of one build folder share its helpers, wherever their sources are.
    "fuzz_one": ("EXECUTABLE", "fuzz", ["One.cpp"], ["parser"], []),
    "fuzz_seeds": ("EXECUTABLE", "fuzz", ["seeds/Seeds.cpp"], ["parser"], []),
}

FILES = {
    "base/Base.h": "#pragma once\n",
    "base/Base.cpp": '#include "base/Base.h"\n',
    "mid/Mid.h": '#pragma once\n#include <vector>\n',
    "mid/Mid.cpp": '#include "mid/Mid.h"\n#include "base/Base.h"\n',
    "mid/Records.h": '#pragma once\n#include "base/Base.h"\n',
    "mid/Helpers.h": "#pragma once\n",
    "app/App.h": "#pragma once\n",
    "app/App.cpp": ('#include "app/App.h"\n#include "mid/Mid.h"\n#include "base/Base.h"\n'
                    '#include "missing/Generated.h"\n'),
    "app/tests/Fixture.h": '#pragma once\n#include "app/App.h"\n#include "base/Base.h"\n',
    "app/tests/AppTest.cpp": '#include "Fixture.h"\n  #  include "mid/Helpers.h"\n',
    "mid/Parse.h": "#pragma once\n",
    "mid/Parse.cpp": '#include "mid/Parse.h"\n',
    "fuzz/Driver.h": '#pragma once\n#include "mid/Parse.h"\n',
    "fuzz/One.cpp": '#include "fuzz/Driver.h"\n',
    "fuzz/seeds/Seeds.cpp": '#include "fuzz/Driver.h"\n',
    "other/tests/OtherTest.cpp": ('#include "mid/Records.h"\n#include "app/tests/Fixture.h"\n'
                                  '#include "mid/Mid.h"\n'),
}


class CheckIncludesTest(unittest.TestCase):
    def run_check(self, files):
        with tempfile.TemporaryDirectory() as tmp:
            root = os.path.join(tmp, "src")
            build = os.path.join(tmp, "build")
            os.makedirs(build)
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            lines, commands = [], []
            for target, (kind, folder, sources, links, interface) in TARGETS.items():
                lines += [f"{target}\tTYPE\t{kind}", f"{target}\tSOURCE_DIR\t{root}/{folder}"]
                key = "INTERFACE_SOURCES" if kind == "INTERFACE_LIBRARY" else "SOURCES"
                lines.append(f"{target}\t{key}\t{';'.join(sources)}")
                if links:
                    lines.append(f"{target}\tLINK_LIBRARIES\t{';'.join(links)}")
                if interface:
                    lines.append(f"{target}\tINTERFACE_LINK_LIBRARIES\t{';'.join(interface)}")
                for source in sources:
                    if source.endswith(".cpp"):
                        commands.append({"directory": build, "file": f"{root}/{folder}/{source}",
                                         "command": f"c++ -I{root} -c {source}"})
            with open(os.path.join(build, "tamok-targets.txt"), "w") as f:
                f.write("\n".join(lines) + "\n")
            with open(os.path.join(build, "compile_commands.json"), "w") as f:
                json.dump(commands, f)
            done = subprocess.run([sys.executable, SCRIPT, build, root], capture_output=True,
                                  text=True)
            return done.returncode, done.stdout.splitlines()

    def test_names_each_include_of_a_module_not_linked(self):
        status, lines = self.run_check(FILES)
        self.assertEqual(status, 1)
        self.assertEqual(lines, [
            # Linked only as code through mid.
            "app/App.cpp:3: app includes base/Base.h of base, which it does not link",
            # mid's folder is mid's, whichever of its files a test reaches.
            "app/tests/AppTest.cpp:2: app_test includes mid/Helpers.h of mid, "
            "which it does not link",
            # A test's own header answers to every test that reaches it.
            "app/tests/Fixture.h:2: other_test includes app/App.h of app, which it does not link",
            # Another folder's test header is no library to link.
            "other/tests/OtherTest.cpp:2: other_test includes app/tests/Fixture.h of app_test, "
            "which it does not link",
            "check-includes: 4 includes of modules not linked",
        ])

    def test_passes_a_tree_whose_includes_are_all_linked(self):
        files = dict(FILES)
        files["app/App.cpp"] = '#include "mid/Mid.h"\n'
        files["app/tests/AppTest.cpp"] = '#include "Fixture.h"\n'
        files["other/tests/OtherTest.cpp"] = '#include "mid/Records.h"\n#include <vector>\n'
        status, lines = self.run_check(files)
        self.assertEqual((status, lines), (0, ["check-includes: every include is of a linked "
                                               "module"]))


if __name__ == "__main__":
    unittest.main()
