# -*- coding: utf-8 -*-
"""The scripts run in whatever Python Resolve finds on the user's machine: 3.6
syntax and the standard library only."""

import ast
import os
import sys
import unittest

from script_test_support import SCRIPTS_DIR

OWN_MODULES = {"resolve_backend_protocol", "Tessora_FreeBackendProbe", "DaVinciResolveScript"}
NEWER_MODULES = {"dataclasses", "contextvars", "graphlib", "tomllib", "zoneinfo", "importlib.metadata",
                 "importlib.resources"}


class Python36Test(unittest.TestCase):
    def scripts(self):
        names = sorted(name for name in os.listdir(SCRIPTS_DIR) if name.endswith(".py"))
        self.assertEqual(len(names), 3)
        for name in names:
            with open(os.path.join(SCRIPTS_DIR, name), encoding="utf-8") as handle:
                yield name, handle.read()

    def test_syntax_of_python_3_6(self):
        for name, text in self.scripts():
            with self.subTest(script=name):
                ast.parse(text, name, feature_version=(3, 6))

    @unittest.skipUnless(hasattr(sys, "stdlib_module_names"), "needs the list of standard modules")
    def test_only_standard_modules_of_3_6(self):
        for name, text in self.scripts():
            for node in ast.walk(ast.parse(text)):
                if isinstance(node, ast.Import):
                    modules = [alias.name for alias in node.names]
                elif isinstance(node, ast.ImportFrom):
                    modules = [node.module] + ["%s.%s" % (node.module, alias.name) for alias in node.names]
                else:
                    continue
                for module in modules:
                    with self.subTest(script=name, module=module):
                        self.assertNotEqual(module, "__future__.annotations")
                        self.assertNotIn(module, NEWER_MODULES)
                        top = module.split(".")[0]
                        self.assertTrue(top in sys.stdlib_module_names or top in OWN_MODULES, module)


if __name__ == "__main__":
    unittest.main()
