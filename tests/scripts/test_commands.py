# -*- coding: utf-8 -*-
"""What each command does in the simulated Resolve and what it answers."""

import json
import os
import time
import unittest

from script_test_support import (CARRIER_PATH, WorkerTest, audio_clip, probe, project_fixture, read_json,
                                 title_clip, write_wav)


class ContextTest(WorkerTest):
    def test_get_context_describes_project_and_timeline(self):
        self.start_worker(project_fixture(video_tracks=2))
        result = self.run_ok("get_context")
        expected = {"product": "DaVinci Resolve", "project": "Demo", "timeline": "Main", "timeline_fps": 24.0,
                    "drop_frame": False, "start_frame": 86400, "playhead_frame": 86448, "video_track_count": 2,
                    "audio_track_count": 1}
        self.assertEqual(dict((key, result.get(key)) for key in expected), expected)


class SelectedAudioTest(WorkerTest):
    def test_payload_per_audio_item_and_errors_for_the_rest(self):
        sound = write_wav(self.path("爆炸 聲.wav"))
        marks = {"video": {"in": 0, "out": 10}, "audio": {"in": 4, "out": 40}}
        self.start_worker(project_fixture([
            audio_clip("爆炸", "u-boom", sound, marks=marks, fps=25.0, frames=96),
            title_clip("Title", "u-title"),
            audio_clip("Gone", "u-gone", self.path("missing.wav")),
            audio_clip("Silent", "u-video", sound, audio_channels=0, type="Video"),
            audio_clip("Uncounted", "u-uncounted", sound, audio_channels=""),
        ]))
        result = self.run_ok("get_selected_audio")
        self.assertEqual(result["selected_count"], 5)
        payload, uncounted = result["audio"]
        self.assertEqual(uncounted["clip_uid"], "u-uncounted", "no channel count: the clip type decides")
        self.assertEqual(list(payload)[:4], ["clip_uid", "name", "file_path", "fps"])
        self.assertEqual((payload["clip_uid"], payload["name"], payload["file_path"], payload["fps"]),
                         ("u-boom", "爆炸", sound, 25.0))
        self.assertEqual(payload["mark_in_out"], marks)
        self.assertEqual(payload["properties"]["Frames"], "96")
        self.assertEqual(len(result["errors"]), 3)
        for name, error in zip(("Title", "Gone", "Silent"), result["errors"]):
            self.assertIn(name, error)
        self.assertIn(self.path("missing.wav"), result["errors"][1])
        with open(self.worker.result_path, "rb") as handle:
            self.assertIn("爆炸".encode("utf-8"), handle.read())

    def test_older_resolve_without_selection_or_marks(self):
        sound = write_wav(self.path("boom.wav"))
        fixture = project_fixture([audio_clip("Boom", "u-boom", sound, marks={"audio": {"in": 1, "out": 2}})])
        self.start_worker(dict(fixture, missing_methods=["MediaPoolItem.GetMarkInOut"]))
        self.assertEqual(self.run_ok("get_selected_audio")["audio"][0]["mark_in_out"], {})
        self.start_worker(dict(fixture, missing_methods=["MediaPool.GetSelectedClips"]))
        result = self.run_request("get_selected_audio")
        self.assertEqual((result["ok"], result["error_code"]), (False, "unsupported_resolve"))


class ExportCardsTest(WorkerTest):
    def export(self, clips, page="edit", worker_options=None, **fixture_extra):
        fixture = project_fixture(clips)
        fixture.update(page=page, **fixture_extra)
        self.start_worker(fixture, **(worker_options or {}))
        self.output_dir = self.path("card_imports", "20240101_120000_abcdef12")
        return self.run_ok("export_selected_cards", {"output_dir": self.output_dir, "carrier_drb_path": CARRIER_PATH})

    def assert_view_restored(self, page="edit"):
        project = self.resolve.project
        self.assertEqual([timeline.name for timeline in project.timelines], ["Main"])
        self.assertIs(project.current_timeline, project.timelines[0])
        self.assertIs(project.pool.current, project.pool.root)
        self.assertEqual(self.resolve.page, page)

    def test_cards_are_exported_style_only_into_the_output_folder(self):
        result = self.export([title_clip("Lower third", "u-1", animated=["Size", "Font"]),
                              title_clip("Plain", "u-2")], page="media")
        self.assertEqual((result["selected_count"], result["errors"]), (2, []))
        self.assertEqual([card["name"] for card in result["cards"]], ["Lower third", "Plain"])
        for card in result["cards"]:
            for key in ("drt_path", "still_path", "comp_path"):
                self.assertTrue(os.path.isfile(card[key]), key)
                self.assertEqual(os.path.dirname(card[key]), self.output_dir)
            self.assertIs(card["style_only"], True)
            self.assertIs(card["animation_stripped"], True)
            self.assertNotIn("compound", (card["clip_type"] + card["asset_kind"]).lower())
        comp = read_json(result["cards"][0]["comp_path"])["fake_resolve_comp"]
        text_plus = [tool for tool in comp["tools"] if tool["id"] == "TextPlus"][0]
        self.assertFalse(any(value["animated"] for value in text_plus["inputs"].values()))
        self.assertEqual(result["cards"][0]["clip_uid"], "u-1")
        self.assert_view_restored(page="media")

    def test_clip_names_cannot_leave_the_output_folder(self):
        names = ["../../escape", "..", "a/b\\c", "CON", "", "same", "same", "x" * 300]
        result = self.export([title_clip(name, "u-%d" % index) for index, name in enumerate(names)])
        self.assertEqual(len(result["cards"]), len(names))
        written = set()
        for card in result["cards"]:
            for key in ("drt_path", "still_path"):
                self.assertEqual(os.path.dirname(os.path.abspath(card[key])), self.output_dir)
                self.assertNotIn("..", os.path.basename(card[key]))
                written.add(card[key])
        self.assertEqual(len(written), 2 * len(names))
        self.assertEqual(sorted(os.listdir(self.path("card_imports"))), ["20240101_120000_abcdef12"])

    def test_items_that_cannot_be_exported_become_errors(self):
        sound = write_wav(self.path("boom.wav"))
        cases = [
            ([audio_clip("Boom", "u-a", sound)], {}),
            ([title_clip("Boxed", "u-b", extra_tools=["Background"])], {}),
            ([title_clip("Dark", "u-c")], {"failing_methods": {"Project.ExportCurrentFrameAsStill": False}}),
            ([dict(title_clip("Odd", "u-d"), type="Compound Clip")], {}),
        ]
        for clips, extra in cases:
            with self.subTest(clip=clips[0]["name"]):
                result = self.export(clips, **extra)
                self.assertEqual((result["cards"], result["selected_count"]), ([], 1))
                [error] = result["errors"]
                self.assertIn(clips[0]["name"], error)
                self.assert_view_restored()

    def test_a_slow_export_stops_inside_its_budget_and_lists_the_rest(self):
        budget = 1.0
        self.addCleanup(setattr, probe, "COMMAND_BUDGET_SECONDS", probe.COMMAND_BUDGET_SECONDS)
        probe.COMMAND_BUDGET_SECONDS = budget
        names = ["Card %02d" % number for number in range(12)]
        # Each export takes 0.2 s of a clock of the test's own, so the machine's load
        # cannot move the result.
        clock = [0.0]

        def advance(seconds):
            clock[0] += seconds

        result = self.export([title_clip(name, name) for name in names], delayed_methods={"Timeline.Export": 0.2},
                             sleep=advance, worker_options={"monotonic": lambda: clock[0]})
        self.assertLess(clock[0], budget)
        exported = [card["name"] for card in result["cards"]]
        self.assertEqual(exported, names[:len(exported)])
        self.assertGreaterEqual(len(exported), 2)
        rest = names[len(exported):]
        self.assertTrue(rest)
        self.assertEqual(len(result["errors"]), len(rest))
        for name, error in zip(rest, result["errors"]):
            self.assertIn(name, error)
        self.assertEqual(result["selected_count"], 12)
        self.assertEqual(len(os.listdir(self.output_dir)), 3 * len(exported))
        self.assert_view_restored()

        # A request that waited before the worker saw it has less time left.
        late = self.run_request("export_selected_cards", {"output_dir": self.output_dir}, created_at=time.time() - budget)
        self.assertEqual((late["cards"], len(late["errors"])), ([], 12))

    def test_empty_selection_creates_nothing(self):
        result = self.export([])
        self.assertEqual((result["cards"], result["errors"], result["selected_count"]), ([], [], 0))
        self.assertFalse(os.path.exists(self.output_dir))

    def test_file_stems_are_safe_on_every_platform(self):
        cases = [("../../etc/passwd", "_etc_passwd"), ("a:b*c?", "a_b_c_"), ("CON", "_CON"), ("lpt1.txt", "_lpt1.txt"),
                 ("...", "title_card"), (" . ", "title_card"), ("名稱 v2", "名稱 v2"), ("tab\there", "tab_here")]
        for name, stem in cases:
            with self.subTest(name=name):
                self.assertEqual(probe.safe_file_stem(name, "title_card"), stem)


def empty_bins(resolve):
    root = resolve.project.pool.root
    return [folder.name for folder in root.walk() if folder is not root and not folder.clips and not folder.folders]


class InsertTextPlusTest(WorkerTest):
    def setUp(self):
        WorkerTest.setUp(self)
        self.start_worker(project_fixture([title_clip("Lower third", "u-title", animated=["Size"])]))
        output_dir = self.path("cards")
        [self.card] = self.run_ok("export_selected_cards", {"output_dir": output_dir,
                                                            "carrier_drb_path": CARRIER_PATH})["cards"]
        self.timeline = self.resolve.project.current_timeline

    def insert(self, track=1, carrier=CARRIER_PATH, **request):
        params = {"drt_path": self.card["drt_path"], "clip_uid": self.card["clip_uid"], "carrier_drb_path": carrier,
                  "track_index": track}
        return self.run_request("insert_text_plus", params, **request)

    def placed_on(self, track):
        return self.timeline.tracks["video"][track - 1]

    def assert_styled_title_at_playhead(self, result, track):
        self.assertTrue(result["ok"], result.get("error"))
        self.assertEqual((result["inserted_count"], result["record_frame"]), (1, 86448))
        [item] = self.placed_on(track)
        self.assertEqual(item.start, 86448)
        text_plus = item.loaded_comp().tools[0]
        self.assertEqual(text_plus.tool_id, "TextPlus")
        self.assertFalse(any(value.animated for value in text_plus.inputs))
        self.assertIs(self.resolve.project.current_timeline, self.timeline)

    def test_card_goes_on_the_chosen_track_at_the_playhead(self):
        result = self.insert(track=3)
        self.assert_styled_title_at_playhead(result, 3)
        self.assertEqual(self.timeline.GetTrackCount("video"), 3)
        [append] = self.calls("MediaPool.AppendToTimeline")[-1:]
        clip_info = append["args"][0][0]
        self.assertEqual((clip_info["mediaPoolItem"]["uid"], clip_info["trackIndex"], clip_info["recordFrame"]),
                         ("u-title", 3, 86448))

    def test_without_the_original_clip_the_cards_own_files_carry_it(self):
        pool = self.resolve.project.pool
        pool.root.clips = [clip for clip in pool.root.clips if clip.uid != "u-title"]
        result = self.insert()  # the shipped carrier is no bin Resolve takes
        self.assert_styled_title_at_playhead(result, 1)
        for number in range(1, 10):
            self.timeline.playhead = 86448 + 200 * number
            result = self.insert()
            self.assertEqual((result["ok"], result.get("record_frame")), (True, self.timeline.playhead))
        self.assertEqual(len(self.placed_on(1)), 10)
        [own_bin] = pool.root.folders
        self.assertEqual((own_bin.name, own_bin.folders), ("Nimbrel Free", []), "no carrier bin")
        self.assertEqual([clip.properties["Type"] for clip in own_bin.clips], ["Fusion Title"], "imported once")
        self.assertEqual([timeline.name for timeline in self.resolve.project.timelines], ["Main"])
        self.assertEqual(len(self.calls("MediaPool.ImportFolderFromFile")), 1)
        self.assertEqual(len(self.calls("MediaPool.ImportTimelineFromFile")), 1)

    def test_a_carrier_bin_that_imports_is_used_and_kept(self):
        self.resolve.project.pool.root.clips = []
        carrier = self.path("carrier.drb")
        with open(carrier, "w", encoding="utf-8") as handle:
            json.dump({"fake_resolve_bin": {"name": "Carrier", "clips": [{"name": "Text+", "title": {}}]}}, handle)
        first = self.insert(carrier=carrier)
        self.timeline.SetCurrentTimecode("01:00:10:00")
        second = self.insert(carrier=carrier)
        self.assertEqual((first["record_frame"], second["record_frame"]), (86448, 86640))
        self.assertEqual(len(self.calls("MediaPool.ImportFolderFromFile")), 1)
        self.assertEqual(self.calls("MediaPool.ImportTimelineFromFile"), [])

    def test_failures_leave_the_timeline_as_it_was(self):
        cases = [
            ("occupied", lambda: self.timeline.place(None, "video", 1, 86440, 24, None), "not_placed"),
            ("no carrier", lambda: (self.resolve.project.pool.root.clips.clear(), os.remove(self.card["drt_path"])),
             "no_carrier"),
            ("no style, on the Fairlight page", lambda: (self.resolve.project.pool.root.clips.clear(),
                                                         os.remove(self.card["comp_path"]),
                                                         self.resolve.OpenPage("fairlight")), "style_failed"),
        ]
        for label, prepare, code in cases:
            with self.subTest(label):
                self.setUp()
                prepare()
                before = len(self.placed_on(1))
                result = self.insert()
                self.assertEqual((result["ok"], result["error_code"]), (False, code))
                self.assertEqual(len(self.placed_on(1)), before)
                self.assertEqual(self.resolve.page, "fairlight" if "Fairlight" in label else "edit")
                self.assertEqual(empty_bins(self.resolve), [])
        self.resolve.project.current_timeline = None
        self.assertEqual(self.insert()["error_code"], "no_timeline")

    def test_playhead_of_a_drop_frame_timeline(self):
        self.start_worker(project_fixture([title_clip("T", "u-t")], fps="29.97", drop_frame=True, start_frame=107892,
                                          playhead_frame=107892 + 17982 + 1800))
        output_dir = self.path("df")
        [self.card] = self.run_ok("export_selected_cards", {"output_dir": output_dir,
                                                            "carrier_drb_path": CARRIER_PATH})["cards"]
        self.timeline = self.resolve.project.current_timeline
        self.assertEqual(self.insert()["record_frame"], 107892 + 17982 + 1800)


class EmptyIdsTest(WorkerTest):
    """Resolve builds that give placed items no id, or have no GetUniqueId."""

    def test_placed_items_are_found_again_on_their_track(self):
        sound = write_wav(self.path("boom.wav"))
        cases = [("empty ids", {"failing_methods": {"TimelineItem.GetUniqueId": "", "Timeline.GetUniqueId": ""}}),
                 ("Resolve 17.4", {"version": "17.4"})]
        for label, extra in cases:
            with self.subTest(label):
                fixture = project_fixture([title_clip("Title", "u-title")], items=[
                    {"kind": "audio", "track": 1, "start": 86400, "duration": 24},
                    {"kind": "video", "track": 1, "start": 86400, "duration": 24}])
                self.start_worker(dict(fixture, **extra))
                timeline = self.resolve.project.current_timeline
                params = {"file_path": sound, "track_index": 1, "volume_db": 0.0}
                result = self.run_ok("insert_audio", params)
                self.assertEqual(result["record_frame"], 86448)
                self.assertEqual(sorted(item.start for item in timeline.tracks["audio"][0]), [86400, 86448])
                occupied = self.run_request("insert_audio", dict(params, record_frame=86410))
                self.assertEqual((occupied["ok"], occupied["error_code"]), (False, "not_placed"))
                if label == "empty ids":
                    # The export's scratch timeline and the insert place a title the same way.
                    [card] = self.run_ok("export_selected_cards", {"output_dir": self.path("cards", label),
                                                                   "carrier_drb_path": CARRIER_PATH})["cards"]
                    inserted = self.run_ok("insert_text_plus", {"drt_path": card["drt_path"], "clip_uid": "u-title",
                                                                "track_index": 1})
                    self.assertEqual(inserted["record_frame"], 86448)
                    self.assertEqual(sorted(item.start for item in timeline.tracks["video"][0]), [86400, 86448])
                    self.assertIs(self.resolve.project.current_timeline, timeline)


class TimecodeTest(unittest.TestCase):
    def test_drop_frame_counting(self):
        cases = [(1800, 29.97, "00:01:00;02"), (17982, 29.97, "00:10:00;00"), (17981, 29.97, "00:09:59;29"),
                 (107892, 29.97, "01:00:00;00"), (3600, 59.94, "00:01:00;04"), (86400, 24.0, "01:00:00:00"),
                 (86399, 23.976, "00:59:59:23")]
        for frame, fps, timecode in cases:
            with self.subTest(timecode=timecode):
                drop = timecode[8] == ";"
                self.assertEqual(probe.frames_to_timecode(frame, fps, drop), timecode)
                self.assertEqual(probe.timecode_to_frames(timecode, fps, drop), frame)


class InsertAudioTest(WorkerTest):
    def setUp(self):
        WorkerTest.setUp(self)
        self.sound = write_wav(self.path("prepared.wav"), seconds=1.0)
        self.start_worker(project_fixture())
        self.timeline = self.resolve.project.current_timeline

    def insert(self, **params):
        request = {"file_path": self.sound, "track_index": 2, "volume_db": 0.0}
        request.update(params)
        return self.run_request("insert_audio", request)

    def test_file_is_imported_once_and_placed_at_the_given_frame(self):
        first = self.insert()
        second = self.insert(record_frame=86500)
        self.assertEqual((first["inserted_count"], first["record_frame"]), (1, 86448))
        self.assertEqual((second["inserted_count"], second["record_frame"]), (1, 86500))
        self.assertEqual(len(self.calls("MediaPool.ImportMedia")), 1)
        self.assertEqual([item.start for item in self.timeline.tracks["audio"][1]], [86448, 86500])
        self.assertEqual(self.timeline.tracks["audio"][0], [])
        clip_info = self.calls("MediaPool.AppendToTimeline")[-1]["args"][0][0]
        self.assertEqual((clip_info["mediaType"], clip_info["trackIndex"]), (2, 2))
        [own_bin] = self.resolve.project.pool.root.folders
        self.assertEqual(own_bin.name, "Nimbrel Free")

    def test_refusals(self):
        cases = [({"volume_db": -3.0}, "unsupported_volume"), ({"volume_db": 10 ** 400}, "unsupported_volume"),
                 ({"record_frame": "soon"}, "invalid_params"), ({"record_frame": 2 ** 31}, "invalid_params"),
                 ({"track_index": 0}, "invalid_params"), ({"record_frame": 86400}, "not_placed")]
        self.timeline.AddTrack("audio", "stereo")
        self.timeline.place(None, "audio", 2, 86390, 48, None)
        for params, code in cases:
            with self.subTest(code=code):
                result = self.insert(**params)
                self.assertEqual((result["ok"], result["error_code"]), (False, code))
                self.assertEqual(len(self.timeline.tracks["audio"][1]), 1)
        self.resolve.failing["MediaPool.ImportMedia"] = []
        other = write_wav(self.path("other.wav"))
        self.assertEqual(self.insert(file_path=other, record_frame=90000)["error_code"], "import_failed")


if __name__ == "__main__":
    unittest.main()
