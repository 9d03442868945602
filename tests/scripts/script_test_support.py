# -*- coding: utf-8 -*-
"""Shared pieces of the Resolve-side script tests: the scripts on sys.path, a
temporary bridge folder, requests written the way the program writes them,
small WAV files and ready-made fixtures."""

import json
import os
import shutil
import sys
import tempfile
import time
import unittest
import uuid
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS_DIR = os.path.normpath(os.path.join(HERE, "..", "..", "resources", "trial_backend"))
CARRIER_PATH = os.path.normpath(os.path.join(HERE, "..", "..", "resources", "text_plus_carrier.drb"))
for folder in (SCRIPTS_DIR, HERE):
    if folder not in sys.path:
        sys.path.insert(0, folder)

import fake_resolve  # noqa: E402
import resolve_backend_protocol as protocol  # noqa: E402
import Tessora_FreeBackendProbe as probe  # noqa: E402


def write_wav(path, seconds=1.0, rate=48000):
    with wave.open(path, "wb") as sound:
        sound.setnchannels(2)
        sound.setsampwidth(2)
        sound.setframerate(rate)
        sound.writeframes(b"\x00\x00\x00\x00" * int(seconds * rate))
    return path


def write_request(folder, command, params=None, request_id=None, created_at=None):
    """The command file as the program writes it: compact, whole, by rename."""
    request = {
        "schema": protocol.SCHEMA,
        "request_id": request_id or uuid.uuid4().hex,
        "command": command,
        "params": params if params is not None else {},
        "created_at": time.time() if created_at is None else created_at,
    }
    write_command_file(folder, json.dumps(request, ensure_ascii=False, separators=(",", ":")).encode("utf-8"))
    return request


def write_command_file(folder, data):
    """The command file replaced whole by one rename, as the program does."""
    path = os.path.join(folder, protocol.COMMAND_FILE_NAME)
    temporary = path + ".%d.tmp" % os.getpid()
    with open(temporary, "wb") as handle:
        handle.write(data)
    os.replace(temporary, path)


def read_json(path):
    with open(path, encoding="utf-8-sig") as handle:
        return json.load(handle)


def title_clip(name, uid, **title):
    return {"name": name, "uid": uid, "title": title, "selected": True}


def audio_clip(name, uid, path, **extra):
    clip = {"name": name, "uid": uid, "file_path": path, "selected": True}
    clip.update(extra)
    return clip


def project_fixture(clips=(), **timeline):
    settings = {"name": "Main", "fps": "24", "start_frame": 86400, "playhead_frame": 86448,
                "video_tracks": 1, "audio_tracks": 1}
    settings.update(timeline)
    return {"page": "edit", "project": {"name": "Demo", "timeline": settings, "clips": list(clips)}}


class TempFolderTest(unittest.TestCase):
    """A test with its own temporary folder in self.folder."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="nimbrel_scripts_")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def path(self, *parts):
        return os.path.join(self.folder, *parts)


class WorkerTest(TempFolderTest):
    """A worker over a simulated Resolve, driven pass by pass."""

    def start_worker(self, fixture, **worker_options):
        """A worker over a new simulated Resolve (self.resolve, which the test
        may look into); every call the worker makes must be documented."""
        self.resolve = fake_resolve.build_resolve(fixture, self.folder)
        self.addCleanup(self.assert_documented_calls_only, self.resolve)
        self.state_dir = self.path("Tessora")
        self.worker = probe.Worker(fake_resolve.remote(self.resolve), self.state_dir, **worker_options)
        self.worker.start()
        return self.worker

    def assert_documented_calls_only(self, resolve):
        self.assertEqual(resolve.refused, [])

    def run_request(self, command, params=None, **request):
        """Writes one request, runs one worker pass and gives the result."""
        sent = write_request(self.state_dir, command, params, **request)
        self.worker.step()
        result = read_json(os.path.join(self.state_dir, protocol.RESULT_FILE_NAME))
        self.assertEqual((result["request_id"], result["command"]), (sent["request_id"], command))
        return result

    def run_ok(self, command, params=None):
        result = self.run_request(command, params)
        self.assertTrue(result["ok"], result.get("error"))
        return result

    def calls(self, name):
        return self.resolve.log.named(name)
