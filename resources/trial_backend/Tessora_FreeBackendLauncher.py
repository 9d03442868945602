# -*- coding: utf-8 -*-
"""Starts the Nimbrel Free worker inside Resolve.

Tessora_FreeBackendProbe.scriptlib runs this file once per Resolve session with
Fusion's RunScript, which gives it a Python process of its own.  It finds the
folder it was deployed to, makes the worker's modules importable from there
and runs the worker in this main thread until Resolve goes away (threads of a
script die when its main code returns).

Python 3.6 compatible, standard library only.
"""

import os
import sys

LAUNCHER_NAME = "Tessora_FreeBackendLauncher.py"


def _deployed_folders():
    """Where the program deploys its Resolve scripts for this user."""
    home = os.path.expanduser("~")
    if sys.platform == "darwin":
        return [os.path.join(home, "Library", "Application Support", "Blackmagic Design", "DaVinci Resolve",
                             "Fusion", "Scripts")]
    if not sys.platform.startswith("win"):
        return [os.path.join(home, ".local", "share", "DaVinciResolve", "Fusion", "Scripts")]
    appdata = (os.environ.get("APPDATA") or "").strip()
    if not appdata:
        return []
    return [os.path.join(appdata, "Blackmagic Design", "DaVinci Resolve", "Support", "Fusion", "Scripts")]


def script_folder(namespace):
    """The folder that holds this launcher and the worker's modules."""
    candidates = [namespace.get("__file__"), sys.argv[0] if sys.argv else None]
    for candidate in candidates:
        if candidate and os.path.basename(candidate) == LAUNCHER_NAME:
            return os.path.dirname(os.path.abspath(candidate))
    for folder in _deployed_folders():
        if os.path.isfile(os.path.join(folder, LAUNCHER_NAME)):
            return folder
    return None


def launch(namespace):
    folder = script_folder(namespace)
    if folder is None:
        sys.stderr.write("Nimbrel Free backend: cannot find the folder of %s\n" % LAUNCHER_NAME)
        return 1
    if folder not in sys.path:
        sys.path.insert(0, folder)
    import Tessora_FreeBackendProbe

    return Tessora_FreeBackendProbe.main(namespace)


if __name__ == "__main__":
    import builtins

    _namespace = dict(vars(builtins))
    # Resolve hands its scripting objects (resolve, fusion, bmd, app) to the
    # script as globals.
    _namespace.update(globals())
    sys.exit(launch(_namespace))
