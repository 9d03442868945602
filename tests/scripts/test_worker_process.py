# -*- coding: utf-8 -*-
"""The deployed scripts started as a process of their own over the simulated
Resolve, spoken to through the files only, as the program does."""

import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import time
import unittest

from script_test_support import (HERE, SCRIPTS_DIR, TempFolderTest, audio_clip, probe, project_fixture, protocol,
                                 read_json, title_clip, write_command_file, write_request, write_wav)

RUNNER = os.path.join(HERE, "run_fake_worker.py")
DEPLOYED_NAMES = ["Tessora_FreeBackendProbe.scriptlib", "Tessora_FreeBackendLauncher.py",
                  "Tessora_FreeBackendProbe.py", "resolve_backend_protocol.py"]
# The name the worker tries first for every temporary file (see run_fake_worker.py).
PLANTED = "planted"
OTHER_USER = 4321
RUNS_AS_ROOT = getattr(os, "geteuid", lambda: -1)() == 0


def wait_for(condition, seconds=15.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    raise AssertionError("gave up waiting")


@unittest.skipUnless(os.name == "posix", "stops the worker with SIGTERM")
class WorkerProcessTest(TempFolderTest):
    def setUp(self):
        TempFolderTest.setUp(self)
        self.scripts = self.path("Scripts")
        os.makedirs(self.scripts)
        for name in DEPLOYED_NAMES:
            shutil.copyfile(os.path.join(SCRIPTS_DIR, name), os.path.join(self.scripts, name))
        write_wav(self.path("boom.wav"))
        self.state_dir = self.path("local", "Tessora")
        self.calls_path = self.path("calls.json")
        self.environment = dict(os.environ, LOCALAPPDATA=self.path("local"))

    def start(self, fixture, *options, **popen_options):
        fixture_path = self.path("fixture.json")
        with open(fixture_path, "w", encoding="utf-8") as handle:
            json.dump(fixture, handle)
        command = [sys.executable, RUNNER, "--fixture", fixture_path, "--calls", self.calls_path,
                   "--scripts-dir", self.scripts] + list(options)
        process = subprocess.Popen(command, env=self.environment, cwd=self.folder, **popen_options)
        self.addCleanup(self.stop, process)
        return process

    def stop(self, process):
        if process.poll() is None:
            process.kill()
            process.wait()

    def state(self):
        path = os.path.join(self.state_dir, protocol.STATE_FILE_NAME)
        try:
            return read_json(path) if is_regular_file(path) else None
        except (OSError, ValueError):
            return None

    def claim_result(self, request_id):
        """Takes the result file away by renaming it, like the program."""
        path = os.path.join(self.state_dir, protocol.RESULT_FILE_NAME)
        if not is_regular_file(path):
            return None  # not written yet where a test planted something
        claimed = path + ".claimed"
        try:
            os.replace(path, claimed)
        except FileNotFoundError:
            return None
        result = read_json(claimed)
        os.remove(claimed)
        return result if result["request_id"] == request_id else None

    def recorded(self, call):
        return [entry for entry in read_json(self.calls_path) if entry["call"] == call]

    def test_requests_through_the_files_and_a_stopped_state_at_the_end(self):
        clips = [audio_clip("Boom", "u-boom", "boom.wav", marks={"audio": {"in": 2, "out": 9}}),
                 title_clip("Title", "u-title")]
        fixture = project_fixture(clips)
        fixture["delayed_methods"] = {"MediaPool.AppendToTimeline": 2.5}
        process = self.start(fixture)
        ready = wait_for(lambda: (self.state() or {}).get("ok") and self.state())
        self.assertEqual((ready["schema"], ready["probe_version"]), (protocol.SCHEMA, 22))
        self.assertEqual(stat.S_IMODE(os.stat(self.state_dir).st_mode) & 0o077, 0, "private to its user")

        request = write_request(self.state_dir, "get_selected_audio")
        result = wait_for(lambda: self.claim_result(request["request_id"]))
        self.assertEqual(result["audio"][0]["file_path"], self.path("boom.wav"))
        self.assertEqual(result["audio"][0]["mark_in_out"], {"audio": {"in": 2, "out": 9}})

        params = {"file_path": self.path("boom.wav"), "track_index": 1, "volume_db": 0.0}
        request = write_request(self.state_dir, "insert_audio", params)
        for _ in range(2):  # the program writes the same request again while no result has come
            time.sleep(1.0)
            write_request(self.state_dir, "insert_audio", params, request["request_id"], request["created_at"])
        result = wait_for(lambda: self.claim_result(request["request_id"]))
        self.assertEqual((result["ok"], result["record_frame"]), (True, 86448))
        time.sleep(0.3)
        self.assertEqual(len(self.recorded("MediaPool.AppendToTimeline")), 1)

        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(10), 0)
        self.assertEqual((self.state()["ok"], self.state()["error_code"]), (False, "stopped"))

    def test_hostile_files_do_not_stop_the_worker(self):
        # A ready state left by an earlier worker, and an answered-ids file nested deep.
        os.makedirs(self.state_dir)
        with open(os.path.join(self.state_dir, protocol.STATE_FILE_NAME), "w", encoding="utf-8") as handle:
            json.dump(protocol.ready_state({"pid": 1}), handle)
        with open(os.path.join(self.state_dir, protocol.ANSWERED_FILE_NAME), "wb") as handle:
            handle.write(b'{"request_ids": ' + b"[" * 100000 + b"]" * 100000 + b"}")
        process = self.start(project_fixture())
        wait_for(lambda: (self.state() or {}).get("pid") == process.pid)
        request_id = "0123456789abcdef0123456789abcdef"
        text = json.dumps({"schema": protocol.SCHEMA, "request_id": request_id, "command": "ping", "params": {}},
                          separators=(",", ":"))
        truncated = text[:text.index('"params"') + 5].encode("utf-8")
        write_command_file(self.state_dir, truncated)
        self.assertEqual(wait_for(lambda: self.claim_result(request_id))["error_code"], "invalid_request")
        request = write_request(self.state_dir, "ping")
        self.assertTrue(wait_for(lambda: self.claim_result(request["request_id"]))["ok"])
        self.assertIsNone(process.poll())
        self.assertEqual([entry for entry in read_json(self.calls_path) if "refused" in entry], [])

    def ready_worker(self, *options, **popen_options):
        process = self.start(project_fixture(), *options, **popen_options)
        wait_for(lambda: (self.state() or {}).get("pid") == process.pid and self.state()["ok"])
        return process

    def clear_state_dir(self):
        if os.path.islink(self.state_dir):
            os.unlink(self.state_dir)
        shutil.rmtree(self.state_dir, True)

    def plant(self, kind, names, target):
        """A FIFO, or a link to target, at each of these names of the bridge folder that holds nothing yet."""
        for name in names:
            path = os.path.join(self.state_dir, name)
            if not os.path.lexists(path):
                os.mkfifo(path) if kind == "fifo" else os.symlink(target, path)

    def test_fifos_and_links_at_every_name_neither_stop_nor_redirect_the_worker(self):
        temporaries = [name + suffix for name in probe.WRITTEN_FILE_NAMES for suffix in (".tmp", ".%s.tmp" % PLANTED)]
        files = [protocol.ANSWERED_FILE_NAME, protocol.STATE_FILE_NAME, protocol.RESULT_FILE_NAME]
        target, never_made = self.path("precious.json"), self.path("never_made")
        with open(target, "wb") as handle:
            handle.write(b"precious")
        for kind in ("fifo", "link"):
            with self.subTest(kind=kind):
                self.clear_state_dir()
                os.makedirs(self.state_dir, 0o700)
                self.plant(kind, [protocol.LOCK_FILE_NAME], never_made)
                self.plant(kind, files + temporaries, target)
                process = self.ready_worker("--first-temporary-name", PLANTED)
                self.plant(kind, temporaries, target)  # again, where the next writes try first
                request = write_request(self.state_dir, "ping")
                self.assertTrue(wait_for(lambda: self.claim_result(request["request_id"]))["ok"])
                process.send_signal(signal.SIGTERM)
                self.assertEqual(process.wait(10), 0)
                self.assertEqual(self.state()["error_code"], "stopped")
                answered = read_json(os.path.join(self.state_dir, protocol.ANSWERED_FILE_NAME))
                self.assertEqual(answered["request_ids"], [request["request_id"]])
                for name in temporaries:
                    self.assertFalse(is_regular_file(os.path.join(self.state_dir, name)), name)
                with open(target, "rb") as handle:
                    self.assertEqual(handle.read(), b"precious")
                self.assertFalse(os.path.lexists(never_made))

    def test_a_bridge_folder_whose_name_is_not_utf8(self):
        local = self.path(os.fsdecode(b"local\xff"))
        self.environment["LOCALAPPDATA"] = local
        self.state_dir = os.path.join(local, "Tessora")
        self.ready_worker()
        request = write_request(self.state_dir, "ping")
        self.assertTrue(wait_for(lambda: self.claim_result(request["request_id"]))["ok"])
        self.assertEqual(sorted(os.listdir(self.state_dir)), sorted(
            [protocol.STATE_FILE_NAME, protocol.COMMAND_FILE_NAME, protocol.ANSWERED_FILE_NAME, protocol.LOCK_FILE_NAME]))

    def test_a_request_dated_60_seconds_ahead_is_not_run(self):
        self.ready_worker()
        params = {"file_path": self.path("boom.wav"), "track_index": 1, "volume_db": 0.0}
        ahead = write_request(self.state_dir, "insert_audio", params, created_at=time.time() + 60)
        answered = os.path.join(self.state_dir, protocol.ANSWERED_FILE_NAME)
        wait_for(lambda: os.path.exists(answered) and ahead["request_id"] in read_json(answered)["request_ids"])
        request = write_request(self.state_dir, "ping")
        self.assertTrue(wait_for(lambda: self.claim_result(request["request_id"]))["ok"])
        self.assertIsNone(self.claim_result(ahead["request_id"]))
        self.assertEqual(self.recorded("MediaPool.AppendToTimeline"), [])

    @unittest.skipUnless(RUNS_AS_ROOT, "gives the bridge folder to another user")
    def test_a_bridge_folder_of_another_user_is_refused(self):
        ours = self.path("ours")
        os.makedirs(ours)

        def folder_of_another_user():
            os.makedirs(self.state_dir)
            os.chown(self.state_dir, OTHER_USER, OTHER_USER)

        def link_of_another_user_to_a_folder_of_ours():
            os.makedirs(os.path.dirname(self.state_dir), exist_ok=True)
            os.symlink(ours, self.state_dir)
            os.lchown(self.state_dir, OTHER_USER, OTHER_USER)

        for make in (folder_of_another_user, link_of_another_user_to_a_folder_of_ours):
            with self.subTest(make.__name__):
                self.clear_state_dir()
                make()
                printed = self.path("stderr.txt")
                with open(printed, "wb") as handle:
                    process = self.start(project_fixture(), stderr=handle)
                    self.assertEqual(process.wait(10), 1)
                with open(printed, encoding="utf-8") as handle:
                    self.assertIn("bridge folder belongs to another user (uid %d" % OTHER_USER, handle.read())
                self.assertEqual(os.listdir(self.state_dir), [])
                self.assertFalse(os.path.exists(self.calls_path), "Resolve is never asked")

    def test_a_second_worker_for_the_same_user_does_not_start(self):
        first = self.start(project_fixture())
        wait_for(lambda: (self.state() or {}).get("ok"))
        second = subprocess.Popen([sys.executable, RUNNER, "--fixture", self.path("fixture.json"), "--calls",
                                   self.path("second_calls.json"), "--scripts-dir", self.scripts],
                                  env=self.environment)
        self.assertEqual(second.wait(10), 0)
        self.assertFalse(os.path.exists(self.path("second_calls.json")))
        self.assertIsNone(first.poll())
        self.assertTrue(self.state()["ok"])


def is_regular_file(path):
    try:
        return stat.S_ISREG(os.lstat(path).st_mode)
    except OSError:
        return False


@unittest.skipUnless(sys.platform.startswith("linux"), "Resolve's Scripts folder of Linux")
class LauncherFolderTest(TempFolderTest):
    def test_without_its_own_path_the_launcher_looks_where_the_program_deploys(self):
        deployed = self.path("home", ".local", "share", "DaVinciResolve", "Fusion", "Scripts")
        os.makedirs(deployed)
        launcher = os.path.join(deployed, "Tessora_FreeBackendLauncher.py")
        shutil.copyfile(os.path.join(SCRIPTS_DIR, "Tessora_FreeBackendLauncher.py"), launcher)
        # Neither the namespace nor sys.argv (here "-c") names the launcher.
        code = "import runpy, sys; print(runpy.run_path(sys.argv[1])['script_folder']({}))"
        found = subprocess.check_output([sys.executable, "-c", code, launcher], universal_newlines=True,
                                        env=dict(os.environ, HOME=self.path("home")))
        self.assertEqual(found.strip(), deployed)


if __name__ == "__main__":
    unittest.main()
