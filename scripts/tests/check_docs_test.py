#!/usr/bin/env python3
"""scripts/check-docs on a small tree of its own: which names in backticks it rejects."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.realpath(__file__))),
                      "check-docs")

FILES = {
    "core/Bus.h": "#pragma once\nclass CMessageBus { void SendAndWait(); };\n"
                  "#define BUS_LIVE_OPEN 1\nconst char* kFile = \"config.dat\";\n",
    "core/README.md": "The bus `CMessageBus` in `Bus.h`.\n",
    "ui/ListCtrlPaint.cpp": "int x;\n",
    "ui/detail/ListCtrlInternal.h": "#pragma once\n",
    "CMakeLists.txt": "add_library(tamok_core core/Bus.h)\noption(TAMOK_ONLY \"\")\n",
    "docs/MAP.md": (
        "Known: `core/Bus.h`, `ui/detail/`, `CMessageBus::SendAndWait`, `BUS_*`,\n"
        "`ListCtrl*.cpp`, `detail/*Internal.h`, `tamok_core`, `-DTAMOK_ONLY=\"core\"`,\n"
        "`config.dat`, `build/bin/`, `demo/`, `.cpp`, `ctest --test-dir build`.\n"
        "```\n`NotChecked` in a code block\n```\n"
        "Missing: `CChannelPage`, `core/Gone.h`, `Tree*.cpp`, `KX_*`, `-DTAMOK_GONE=1`,\n"
        "`scripts/gone --x`, `./gone --flag`, `CMessageBus::Gone`, `old.dat`\n"),
}


class CheckDocsTest(unittest.TestCase):
    def test_names_only_what_the_tree_lacks(self):
        with tempfile.TemporaryDirectory() as root:
            for path, text in FILES.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            run = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        self.assertEqual(run.returncode, 1, run.stderr)
        missed = sorted(line.split("`")[1] for line in run.stdout.splitlines())
        self.assertEqual(missed, sorted([
            "./gone --flag", "CChannelPage", "core/Gone.h", "Tree*.cpp", "KX_*",
            "-DTAMOK_GONE=1", "scripts/gone --x", "CMessageBus::Gone", "old.dat"]))
        self.assertTrue(all(line.startswith("docs/MAP.md:") for line in run.stdout.splitlines()))


if __name__ == "__main__":
    unittest.main()
