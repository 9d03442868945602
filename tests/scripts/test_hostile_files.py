# -*- coding: utf-8 -*-
"""Command files and answered-ids files that are broken or hostile: each is
answered or ignored once, and the worker goes on serving."""

import contextlib
import io
import json
import os
import shutil
import time
import unittest
import uuid

from script_test_support import WorkerTest, project_fixture, protocol, read_json, write_command_file, write_wav

DEEP = 100000


def request_bytes(command="ping", params=None, request_id=None, created_at=None, **raw):
    """A request as the program writes it; `raw` replaces parts of its text."""
    text = json.dumps({"schema": protocol.SCHEMA, "request_id": request_id or uuid.uuid4().hex, "command": command,
                       "params": params if params is not None else {},
                       "created_at": time.time() if created_at is None else created_at},
                      ensure_ascii=False, separators=(",", ":"))
    for old, new in raw.items():
        text = text.replace('"%s"' % old, new)
    return text.encode("utf-8")


class NestingLimitTest(unittest.TestCase):
    def test_nesting_beyond_256_levels_is_invalid_data(self):
        def nested(depth):
            return ('{"a": ' + "[" * (depth - 1) + "]" * (depth - 1) + "}").encode("utf-8")

        self.assertIsInstance(protocol.parse_document(nested(256))["a"], list)
        texts = {"a": "[" * 300 + '\\" ]', "b": '"{{'}  # brackets and escaped quotes inside texts do not count
        self.assertEqual(protocol.parse_document(json.dumps(texts).encode("utf-8")), texts)
        for data in (nested(257), b"[" * 257 + b"]" * 257, b'{"a": "x", "b": ' + b"{" * 300):
            with self.subTest(size=len(data)):
                with self.assertRaises(ValueError):
                    protocol.parse_document(data)


class HostileCommandFileTest(WorkerTest):
    def setUp(self):
        WorkerTest.setUp(self)
        self.start_worker(project_fixture())
        self.sound = write_wav(self.path("boom.wav"))

    def result(self):
        path = os.path.join(self.state_dir, protocol.RESULT_FILE_NAME)
        if not os.path.exists(path):
            return None
        result = read_json(path)
        os.remove(path)  # taken, as the program takes it
        return result

    def passes(self, count=3):
        """Worker passes, with what they print."""
        printed = io.StringIO()
        with contextlib.redirect_stderr(printed):
            for _ in range(count):
                self.worker.step()
        return printed.getvalue()

    def test_each_file_is_answered_or_ignored_once(self):
        deep_params = "[" * DEEP + "]" * DEEP
        whole = request_bytes("insert_audio", {"file_path": self.sound, "track_index": 1, "volume_db": 0.0})
        relative = os.path.relpath(self.sound)
        ping = request_bytes()
        open_text = ping[:ping.index(b'"params"')]
        cases = [
            ("nested 100,000 deep", request_bytes(PLACEHOLDER=deep_params, params={"x": "PLACEHOLDER"}),
             "invalid_request"),
            ("nested 100,000 deep, no envelope", b"[" * DEEP, None),
            ("not UTF-8", request_bytes(params={"name": "NAME"}).replace(b'"NAME"', b'"\xff\xfe"'),
             "invalid_request"),
            ("truncated", whole[:len(whole) // 2], "invalid_request"),
            ("truncated before its id", whole[:20], None),
            ("created_at of 400 digits", request_bytes(created_at=int("9" * 400)), "invalid_request"),
            ("relative file_path", request_bytes("insert_audio", {"file_path": relative, "track_index": 1,
                                                                  "volume_db": 0.0}), "invalid_params"),
            ("larger than any request", request_bytes(params={"x": "BIG"}).replace(
                b'"BIG"', b'"' + b"a" * protocol.MAX_DOCUMENT_BYTES + b'"'), "invalid_request"),
            ("an open text of escaped quotes", open_text + b'"' + b'\\"' * 500000, "invalid_request"),
            ("not an object", b"[1, 2]", None),
            ("request id of 10,000 characters", request_bytes(request_id="a" * 10000), None),
            ("request id that is no text", request_bytes(REQUEST_ID='{"a":1}', request_id="REQUEST_ID"), None),
            ("request id that UTF-8 cannot write", request_bytes(REQUEST_ID='"id\\ud800"', request_id="REQUEST_ID"),
             None),
        ]
        for label, data, code in cases:
            with self.subTest(label):
                write_command_file(self.state_dir, data)
                printed = self.passes()
                result = self.result()
                if code is None:
                    self.assertIsNone(result)
                else:
                    self.assertEqual((result["ok"], result["error_code"]), (False, code))
                    self.assertEqual(result["command"], "insert_audio" if b"insert_audio" in data else "ping")
                    self.assertTrue(result["error"])
                    self.assertLessEqual(len(result["error"]), 400)
                self.assertNotIn("Traceback", printed)
                self.assertEqual(self.passes(), "")
                self.assertIsNone(self.result(), "answered once")
                self.assertTrue(self.run_request("ping")["ok"], "the worker goes on serving")
                self.result()
        self.assertEqual(self.calls("MediaPool.AppendToTimeline"), [])

    def test_a_folder_in_place_of_the_command_file_is_skipped(self):
        os.mkdir(os.path.join(self.state_dir, protocol.COMMAND_FILE_NAME))
        self.assertEqual(self.passes(), "")
        self.assertIsNone(self.result())
        os.rmdir(os.path.join(self.state_dir, protocol.COMMAND_FILE_NAME))
        self.assertTrue(self.run_request("ping")["ok"])


class HostileAnsweredIdsTest(WorkerTest):
    def test_a_broken_answered_ids_file_is_started_afresh(self):
        cases = [
            ("nested 100,000 deep", b'{"request_ids": ' + b"[" * DEEP + b"]" * DEEP + b"}"),
            ("not UTF-8", b'{"request_ids": ["\xff"]}'),
            ("truncated", b'{"request_ids": ["ab'),
            ("not an object", b'["a"]'),
            ("ids that are no usable texts", json.dumps({"request_ids": [5, None, "x" * 10000, {"a": 1}, "", "\ud800"]})
             .encode("utf-8")),
            ("a folder", None),
        ]
        for label, data in cases:
            with self.subTest(label):
                answered = self.path("Tessora", protocol.ANSWERED_FILE_NAME)
                os.makedirs(answered if data is None else os.path.dirname(answered))
                if data is not None:
                    with open(answered, "wb") as handle:
                        handle.write(data)
                with contextlib.redirect_stderr(io.StringIO()) as printed:
                    self.start_worker(project_fixture())
                    result = self.run_request("ping")
                self.assertTrue(result["ok"])
                self.assertNotIn("Traceback", printed.getvalue())
                state = read_json(os.path.join(self.state_dir, protocol.STATE_FILE_NAME))
                self.assertIs(state["ok"], True)
                if data is not None:
                    self.assertEqual(read_json(answered)["request_ids"], [result["request_id"]])
                shutil.rmtree(self.state_dir)
