# -*- coding: utf-8 -*-
"""The Lua scriptlib that Fusion runs at start, in a real Lua interpreter with a
stand-in `fusion` object."""

import os
import shutil
import subprocess
import unittest

from script_test_support import SCRIPTS_DIR, TempFolderTest

LUA = next((shutil.which(name) for name in ("luajit", "lua5.1", "lua") if shutil.which(name)), None)
SCRIPTLIB = "Tessora_FreeBackendProbe.scriptlib"
LAUNCHER = "Tessora_FreeBackendLauncher.py"

# Runs the scriptlib as Fusion does: at start and again for each new
# composition, in one Lua state; prints every RunScript path.  "text" loads it
# from its text, so that it cannot tell its own file.
HARNESS = """
local scriptlib, how, mapped = ...
fusion = {
  RunScript = function(self, path) print("RunScript " .. path) end,
  MapPath = function(self, path) return (string.gsub(path, "^Scripts:/", mapped)) end,
}
for _ = 1, 3 do
  if how == "text" then
    local handle = io.open(scriptlib)
    assert(loadstring(handle:read("*a")))()
    handle:close()
  else
    dofile(scriptlib)
  end
end
"""


@unittest.skipUnless(LUA, "no Lua interpreter")
class ScriptlibTest(TempFolderTest):
    def deploy(self, folder, names):
        os.makedirs(folder, exist_ok=True)
        for name in names:
            shutil.copyfile(os.path.join(SCRIPTS_DIR, name), os.path.join(folder, name))

    def run_scriptlib(self, scriptlib, how, mapped_folder):
        harness = HARNESS.replace("...", ", ".join(repr(value) for value in (scriptlib, how, mapped_folder + os.sep)))
        completed = subprocess.run([LUA, "-e", harness], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   universal_newlines=True, cwd=self.folder, timeout=30)
        self.assertEqual(completed.returncode, 0, completed.stderr)
        return completed.stdout.splitlines()

    def test_starts_the_launcher_once(self):
        deployed, mapped = self.path("Scripts"), self.path("Mapped")
        self.deploy(deployed, [SCRIPTLIB, LAUNCHER])
        self.deploy(mapped, [LAUNCHER])
        cases = [("file", deployed), ("text", mapped)]
        for how, folder in cases:
            with self.subTest(how=how):
                lines = self.run_scriptlib(os.path.join(deployed, SCRIPTLIB), how, mapped)
                self.assertEqual(lines, ["RunScript " + os.path.join(folder, LAUNCHER)])

    def test_without_a_launcher_it_starts_nothing(self):
        self.deploy(self.path("Scripts"), [SCRIPTLIB])
        lines = self.run_scriptlib(self.path("Scripts", SCRIPTLIB), "file", self.path("Mapped"))
        self.assertEqual(len(lines), 1)
        self.assertIn(LAUNCHER, lines[0])
        self.assertFalse(lines[0].startswith("RunScript"))


if __name__ == "__main__":
    unittest.main()
