# -*- coding: utf-8 -*-
"""Runs the Resolve-side worker as a process of its own, over a simulated Resolve.

    python3 tests/scripts/run_fake_worker.py --fixture FIXTURE.json --calls CALLS.json [--scripts-dir DIR]
                                             [--first-temporary-name NAME]

- The worker keeps its files where it does inside Resolve: <LOCALAPPDATA>/Tessora
  (else <TEMP>/Tessora, else ~/.local/share/Tessora on Linux and ./Tessora on
  Windows; on macOS ~/Library/Application Support/Tessora Free/resolve_bridge).
  The client finds the same folder from the same environment.
- FIXTURE.json describes the project, its Media Pool (selected clips) and its
  timeline: see fake_resolve.py.  Relative media paths count from its folder.
- DIR holds the four Resolve-side scripts, e.g. the copy that install_trial_backend
  deployed; default: resources/trial_backend of this source tree.  The worker is
  started through DIR/Tessora_FreeBackendLauncher.py, which finds the simulated
  Resolve through the `app` global, as it finds the real one inside Resolve.
- Ready once free_backend_probe_state.json has "ok": true.
- CALLS.json is rewritten whole (temporary file, then rename) after every API
  call: a JSON array of {"call": "MediaPool.AppendToTimeline", "args": [...]},
  where a simulated object is shown as {"kind": ..., "name": ..., "uid": ...}.
- With NAME, every temporary file the worker makes is first tried under that
  name (<file>.NAME.tmp) before the random ones, so that a test can plant a
  link or a FIFO exactly where the worker tries to write.
- Stop it with SIGTERM (QProcess::terminate): the worker writes its stopped
  state and the process exits with 0.  It also stops when its parent ends.
"""

import argparse
import itertools
import json
import os
import runpy
import signal
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_SCRIPTS = os.path.join(HERE, "..", "..", "resources", "trial_backend")
sys.path.insert(0, HERE)

import fake_resolve  # noqa: E402


def watch_parent():
    parent = os.getppid()

    def watch():
        while os.getppid() == parent:
            time.sleep(0.5)
        os.kill(os.getpid(), signal.SIGTERM)

    threading.Thread(target=watch, daemon=True).start()


def try_temporary_name_first(name):
    # tempfile draws the names of each new temporary file from this function.
    random_names = tempfile._get_candidate_names()
    tempfile._get_candidate_names = lambda: itertools.chain([name], random_names)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fixture", required=True)
    parser.add_argument("--calls", required=True)
    parser.add_argument("--scripts-dir", default=DEFAULT_SCRIPTS)
    parser.add_argument("--first-temporary-name")
    arguments = parser.parse_args()
    if arguments.first_temporary_name:
        try_temporary_name_first(arguments.first_temporary_name)
    with open(arguments.fixture, encoding="utf-8-sig") as handle:
        fixture = json.load(handle)
    base = os.path.dirname(os.path.abspath(arguments.fixture))
    resolve = fake_resolve.build_resolve(fixture, base, os.path.abspath(arguments.calls))
    launcher = os.path.join(os.path.abspath(arguments.scripts_dir), "Tessora_FreeBackendLauncher.py")
    if os.name == "posix":
        watch_parent()
    runpy.run_path(launcher, init_globals={"app": fake_resolve.FakeFusionApp(resolve)}, run_name="__main__")


if __name__ == "__main__":
    main()
