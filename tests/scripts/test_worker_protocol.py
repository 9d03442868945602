# -*- coding: utf-8 -*-
"""The worker's side of the file protocol: state, requests run once, results."""

import os
import subprocess
import sys
import threading
import time
import unittest

from script_test_support import (SCRIPTS_DIR, WorkerTest, TempFolderTest, audio_clip, fake_resolve, probe,
                                 project_fixture, protocol, read_json, write_request, write_wav)


class StateFileTest(WorkerTest):
    def state(self):
        return read_json(os.path.join(self.state_dir, protocol.STATE_FILE_NAME))

    def test_ready_state_names_protocol_and_all_six_commands(self):
        self.start_worker(project_fixture())
        state = self.state()
        self.assertEqual(list(state)[:6], ["ok", "schema", "probe_version", "supported_commands", "command_file",
                                           "result_file"])
        self.assertIs(state["ok"], True)
        self.assertEqual(state["schema"], "Tessora.resolve.backend.v1")
        self.assertEqual(state["probe_version"], 22)
        self.assertEqual(sorted(state["supported_commands"]),
                         sorted(["ping", "get_context", "export_selected_cards", "get_selected_audio",
                                 "insert_text_plus", "insert_audio"]))
        self.assertEqual((state["command_file"], state["result_file"]),
                         ("free_backend_probe_command.json", "free_backend_probe_result.json"))

    def test_not_ready_states_carry_a_message_to_show(self):
        cases = [
            ({"project": None}, "no_project", "Resolve 尚未開啟專案，請先開啟或建立專案。"),
            (dict(project_fixture(), raising_methods=["Resolve.GetProjectManager"]), "resolve_unreachable",
             "Resolve 沒有回應，請確認 Resolve 仍在執行。"),
        ]
        for fixture, code, message in cases:
            with self.subTest(code=code):
                self.start_worker(fixture)
                state = self.state()
                self.assertIs(state["ok"], False)
                self.assertEqual((state["error_code"], state["error"]), (code, message))

    def test_state_follows_the_project_and_is_rewritten_only_on_change(self):
        clock = [0.0]
        self.start_worker(project_fixture(), monotonic=lambda: clock[0])
        path = os.path.join(self.state_dir, protocol.STATE_FILE_NAME)
        first = os.stat(path).st_ino
        clock[0] += probe.READINESS_CHECK_SECONDS
        self.worker.step()
        self.assertEqual(os.stat(path).st_ino, first)
        self.resolve.manager.project = None
        clock[0] += probe.READINESS_CHECK_SECONDS
        self.worker.step()
        self.assertEqual(self.state()["error_code"], "no_project")

    def test_a_state_file_that_cannot_be_written_is_tried_again(self):
        clock = [0.0]
        self.start_worker(project_fixture(), monotonic=lambda: clock[0])
        path = os.path.join(self.state_dir, protocol.STATE_FILE_NAME)
        os.remove(path)
        os.mkdir(path)  # a folder where the file must go
        self.resolve.manager.project = None
        clock[0] += probe.READINESS_CHECK_SECONDS
        self.worker.step()
        self.assertTrue(self.run_request("ping")["ok"])
        os.rmdir(path)
        clock[0] += probe.READINESS_CHECK_SECONDS
        self.worker.step()
        self.assertEqual(self.state()["error_code"], "no_project")

    def test_stopped_state_when_the_loop_ends_and_when_resolve_is_lost(self):
        self.start_worker(project_fixture())
        passes = []
        self.worker.run(should_stop=lambda: len(passes) >= 2, sleep=passes.append)
        self.assertEqual((self.state()["ok"], self.state()["error_code"]), (False, "stopped"))
        self.assertTrue(self.state()["error"])

        clock = [0.0]
        self.start_worker(project_fixture(), monotonic=lambda: clock[0])
        self.resolve.raising.add("Resolve.GetProjectManager")

        def tick(seconds):
            clock[0] += 0.5

        self.worker.run(sleep=tick)  # returns by itself once Resolve stays silent
        self.assertGreaterEqual(clock[0], probe.RESOLVE_LOST_EXIT_SECONDS)
        self.assertEqual(self.state()["error_code"], "stopped")


class RequestOnceTest(WorkerTest):
    def setUp(self):
        WorkerTest.setUp(self)
        sound = write_wav(self.path("boom.wav"))
        self.start_worker(project_fixture([audio_clip("Boom", "u-boom", sound)]))
        self.params = {"file_path": sound, "track_index": 1, "volume_db": 0.0}

    def test_request_written_three_times_inserts_once(self):
        request = write_request(self.state_dir, "insert_audio", self.params)
        self.worker.step()
        result_path = os.path.join(self.state_dir, protocol.RESULT_FILE_NAME)
        os.remove(result_path)  # claimed by the program
        for _ in range(2):
            write_request(self.state_dir, "insert_audio", self.params, request["request_id"], request["created_at"])
            self.worker.step()
            self.worker.step()
        self.assertEqual(len(self.calls("MediaPool.AppendToTimeline")), 1)
        self.assertFalse(os.path.exists(result_path))

    def test_answered_ids_survive_a_new_worker(self):
        request = write_request(self.state_dir, "insert_audio", self.params)
        self.worker.step()
        restarted = probe.Worker(fake_resolve.remote(self.resolve), self.state_dir)
        restarted.start()
        restarted.step()
        self.assertEqual(len(self.calls("MediaPool.AppendToTimeline")), 1)
        memory = read_json(os.path.join(self.state_dir, protocol.ANSWERED_FILE_NAME))
        self.assertEqual(memory["request_ids"], [request["request_id"]])

    def test_request_dated_more_than_35_seconds_away_is_ignored(self):
        result_path = os.path.join(self.state_dir, protocol.RESULT_FILE_NAME)
        inserted = 0
        for age, runs in ((36.0, False), (30.0, True), (-36.0, False), (-30.0, True)):
            with self.subTest(age=age):
                write_request(self.state_dir, "insert_audio", self.params, created_at=time.time() - age)
                self.worker.step()
                inserted += runs
                self.assertEqual(len(self.calls("MediaPool.AppendToTimeline")), inserted)
                self.assertEqual(os.path.exists(result_path), runs)
                if runs:
                    os.remove(result_path)  # claimed by the program

    def test_memory_of_answered_ids_is_bounded(self):
        for number in range(probe.ANSWERED_ID_MEMORY + 5):
            self.worker.answered.add("id-%d" % number)
        reloaded = probe.AnsweredIds(self.worker.answered.path)
        self.assertNotIn("id-0", reloaded)
        self.assertIn("id-%d" % (probe.ANSWERED_ID_MEMORY + 4), reloaded)


class ResultTest(WorkerTest):
    def setUp(self):
        WorkerTest.setUp(self)
        self.start_worker(project_fixture())

    def test_result_copies_request_id_and_command(self):
        result = self.run_request("ping")
        self.assertEqual(list(result)[:3], ["request_id", "command", "ok"])
        self.assertIs(result["ok"], True)
        self.assertEqual(result["probe_version"], 22)

    def test_failures_answer_ok_false_with_code_and_message(self):
        cases = [
            ("no_such_command", {}, {}, "unsupported_command"),
            ("ping", {}, {"schema": "Other.schema"}, "unsupported_schema"),
            ("ping", {}, {"created_at": "yesterday"}, "invalid_request"),
            ("insert_audio", {"file_path": 5, "track_index": 1}, {}, "invalid_params"),
            ("insert_audio", {"file_path": self.path("gone.wav"), "track_index": 1}, {}, "file_not_found"),
        ]
        for command, params, override, code in cases:
            with self.subTest(code=code):
                request = write_request(self.state_dir, command, params)
                request.update(override)
                path = os.path.join(self.state_dir, protocol.COMMAND_FILE_NAME)
                protocol.write_document(path, request)
                self.worker.step()
                result = read_json(os.path.join(self.state_dir, protocol.RESULT_FILE_NAME))
                self.assertEqual((result["request_id"], result["ok"], result["error_code"]),
                                 (request["request_id"], False, code))
                self.assertTrue(result["error"])
                self.assertIn("traceback", result)

    def test_unexpected_error_is_reported_with_its_traceback(self):
        self.resolve.raising.add("Project.GetMediaPool")
        result = self.run_request("get_selected_audio")
        self.assertEqual((result["ok"], result["error_code"]), (False, "internal_error"))
        self.assertIn("RuntimeError", result["error"])
        self.assertIn("Traceback", result["traceback"])

    def test_a_result_json_cannot_hold_is_answered_as_a_failure(self):
        original = probe.COMMANDS["ping"]
        probe.COMMANDS["ping"] = lambda session, params: {"handle": object()}
        self.addCleanup(probe.COMMANDS.__setitem__, "ping", original)
        result = self.run_request("ping")
        self.assertEqual((result["ok"], result["error_code"]), (False, "internal_error"))
        self.assertTrue(result["error"])

    def test_unreadable_command_file_is_skipped_until_it_changes(self):
        path = os.path.join(self.state_dir, protocol.COMMAND_FILE_NAME)
        for content in (b"{\"schema\": ", b"[1, 2]", b"{\"command\": \"ping\"}"):
            with open(path, "wb") as handle:
                handle.write(content)
            self.worker.step()
        self.assertFalse(os.path.exists(os.path.join(self.state_dir, protocol.RESULT_FILE_NAME)))
        result = self.run_request("ping")
        self.assertTrue(result["ok"])


class StateFolderTest(unittest.TestCase):
    def test_same_folder_rule_as_the_program(self):
        home = "/home/ana"
        cases = [
            ("other", {"LOCALAPPDATA": "/l", "TEMP": "/t"}, os.path.join("/l", "Tessora")),
            ("other", {"LOCALAPPDATA": "", "TEMP": "/t"}, os.path.join("/t", "Tessora")),
            ("other", {"LOCALAPPDATA": " ", "TEMP": "/t"}, os.path.join(" ", "Tessora")),
            ("other", {}, os.path.join(home, ".local", "share", "Tessora")),
            ("other", {"TEMP": ""}, os.path.join(home, ".local", "share", "Tessora")),
            ("windows", {}, os.path.join(".", "Tessora")),
            ("windows", {"TEMP": "/t"}, os.path.join("/t", "Tessora")),
            ("macos", {"LOCALAPPDATA": "/l"},
             os.path.join(home, "Library", "Application Support", "Tessora Free", "resolve_bridge")),
        ]
        saved = dict(os.environ), protocol.IS_MACOS, protocol.IS_WINDOWS
        self.addCleanup(lambda: (os.environ.clear(), os.environ.update(saved[0]),
                                 setattr(protocol, "IS_MACOS", saved[1]), setattr(protocol, "IS_WINDOWS", saved[2])))
        for platform, environment, expected in cases:
            with self.subTest(platform=platform, environment=environment):
                for key in ("LOCALAPPDATA", "TEMP"):
                    os.environ.pop(key, None)
                os.environ.update(environment, HOME=home)
                protocol.IS_MACOS = platform == "macos"
                protocol.IS_WINDOWS = platform == "windows"
                self.assertEqual(protocol.state_dir(), expected)


class WholeFileTest(TempFolderTest):
    def test_reader_never_sees_a_partly_written_document(self):
        target = self.path("free_backend_probe_result.json")
        big = {"request_id": "x", "command": "get_selected_audio", "ok": True, "audio": ["頁" * 200] * 2000}
        protocol.write_document(target, big)
        seen, failures, stop = [], [], threading.Event()

        def read_all_the_time():
            while not stop.is_set():
                try:
                    seen.append(protocol.read_document(target)["request_id"])
                except (OSError, ValueError) as error:
                    failures.append(error)

        reader = threading.Thread(target=read_all_the_time)
        reader.start()
        try:
            for number in range(60):
                big["request_id"] = str(number)
                protocol.write_document(target, big)
        finally:
            stop.set()
            reader.join()
        self.assertEqual(failures[:1], [])
        self.assertGreater(len(set(seen)), 1)
        self.assertEqual(os.listdir(self.folder), ["free_backend_probe_result.json"])

    def test_a_refused_rename_leaves_no_temporary_file(self):
        target = self.path(protocol.ANSWERED_FILE_NAME)
        os.mkdir(target)  # a rename that cannot happen
        with self.assertRaises(OSError):
            protocol.write_document(target, {"request_ids": ["c"]})
        self.assertEqual(os.listdir(self.folder), [protocol.ANSWERED_FILE_NAME])


class LeftoverTemporaryTest(WorkerTest):
    def test_temporaries_of_killed_writes_are_removed_when_a_worker_starts(self):
        folder = self.path("Tessora")
        os.makedirs(folder)
        # Each run dies between writing its temporary file and the rename.
        killed_write = ("import os, sys; sys.path.insert(0, sys.argv[1]); import resolve_backend_protocol as p; "
                        "p._replace_with_retry = lambda *names: os._exit(9); "
                        "p.write_document(sys.argv[2], {'request_ids': ['a']})")
        for name in probe.WRITTEN_FILE_NAMES:
            target = os.path.join(folder, name)
            self.assertEqual(subprocess.call([sys.executable, "-c", killed_write, SCRIPTS_DIR, target]), 9)
        outside = self.path("outside.json")
        with open(outside, "wb") as handle:
            handle.write(b"kept")
        os.symlink(outside, os.path.join(folder, protocol.STATE_FILE_NAME + ".tmp"))  # left by an older worker
        program_temporary = os.path.join(folder, protocol.COMMAND_FILE_NAME + ".4242.tmp")  # not the worker's
        open(program_temporary, "wb").close()
        self.assertEqual(len(os.listdir(folder)), 5)
        self.start_worker(project_fixture())
        self.assertEqual(sorted(os.listdir(folder)),
                         sorted([protocol.STATE_FILE_NAME, os.path.basename(program_temporary)]))
        with open(outside, "rb") as handle:
            self.assertEqual(handle.read(), b"kept")


if __name__ == "__main__":
    unittest.main()
