# -*- coding: utf-8 -*-
"""A simulated Resolve scripting API for the worker's tests.

It models what the worker uses: a project with a Media Pool (folders, clips,
a selection), timelines with a playhead and tracks, Fusion compositions of
Text+ titles, DRT and still export, and the failure habits of the real API
(None or False instead of errors, appends dropped on an occupied place).
Every call a script makes is recorded in `log`, and written to a JSON file
when the log is given one.

A world is built from a fixture (a dict, see build_resolve):

    {"page": "edit", "version": "19.1.3",
     "missing_methods": ["MediaPool.GetSelectedClips"],
     "failing_methods": {"Project.ExportCurrentFrameAsStill": false},
     "raising_methods": ["Resolve.GetProjectManager"],
     "delayed_methods": {"MediaPool.AppendToTimeline": 2.5},
     "project": {"name": "Demo",
                 "timeline": {"name": "Main", "fps": "24", "drop_frame": false,
                              "start_frame": 86400, "playhead_frame": 86424,
                              "video_tracks": 1, "audio_tracks": 1,
                              "items": [{"kind": "audio", "track": 1, "start": 86400, "duration": 24}]},
                 "clips": [{"name": "Boom", "uid": "u-boom", "file_path": "boom.wav",
                            "audio_channels": 2, "fps": 24.0, "frames": 96,
                            "marks": {"audio": {"in": 4, "out": 40}}, "selected": true},
                           {"name": "Title", "uid": "u-title", "title": {"animated": ["Size"]},
                            "selected": true, "folder": "Cards"}]}}

"project": null means no project is open; a project without "timeline" has
none.  Relative file paths count from the fixture's folder.

Scripts get Remote handles (remote()), never the simulated objects: each call
returns new handles, as Resolve does, and is checked against API_METHODS, the
documented methods per object with the Resolve release that brought each.
"version" hides the methods of later releases, "missing_methods" hides more;
a refused call raises UndocumentedCall and is kept in `refused` and the log.
"""

import copy
import itertools
import json
import os
import struct
import time
import wave
import zlib

PLAYHEAD_PAGES = ("cut", "edit", "color", "fairlight", "deliver")
EXPORT_NONE = 0
EXPORT_DRT = 7
_ids = itertools.count(1)


def new_uid(prefix):
    return "%s-%04d" % (prefix, next(_ids))


class CallLog(object):
    def __init__(self, path=None):
        self.path = path
        self.calls = []

    def record(self, call, args, refused=None):
        entry = {"call": call, "args": [describe(arg) for arg in args]}
        if refused:
            entry["refused"] = refused
        self.calls.append(entry)
        if self.path:
            temporary = self.path + ".tmp"
            with open(temporary, "w", encoding="utf-8") as handle:
                json.dump(self.calls, handle, ensure_ascii=False, indent=1)
            os.replace(temporary, self.path)

    def named(self, call):
        return [entry for entry in self.calls if entry["call"] == call]


def describe(value):
    if isinstance(value, FakeObject):
        return value.describe()
    if isinstance(value, dict):
        return dict((str(key), describe(item)) for key, item in value.items())
    if isinstance(value, (list, tuple)):
        return [describe(item) for item in value]
    return value


# --- the documented API -------------------------------------------------------------
#
# The methods a script may call on each kind of object: the Resolve release whose
# scripting README first lists the method (17.4 is the oldest README compared; the
# Fusion objects follow the Fusion scripting guide) and the number of arguments it
# takes (None: any number).  A call outside this table, or one the world's Resolve
# version does not have yet, is refused and recorded as a violation.

OLDEST = "17.4"
API_METHODS = {
    "Resolve": {"GetProjectManager": (OLDEST, 0, 0), "GetProductName": (OLDEST, 0, 0),
                "GetVersionString": (OLDEST, 0, 0), "GetCurrentPage": (OLDEST, 0, 0), "OpenPage": (OLDEST, 1, 1)},
    "ProjectManager": {"GetCurrentProject": (OLDEST, 0, 0)},
    "Project": {"GetName": (OLDEST, 0, 0), "GetUniqueId": ("18.5", 0, 0), "GetMediaPool": (OLDEST, 0, 0),
                "GetCurrentTimeline": (OLDEST, 0, 0), "SetCurrentTimeline": (OLDEST, 1, 1),
                "GetTimelineCount": (OLDEST, 0, 0), "GetTimelineByIndex": (OLDEST, 1, 1),
                "ExportCurrentFrameAsStill": ("18.5", 1, 1)},
    "MediaPool": {"GetRootFolder": (OLDEST, 0, 0), "GetCurrentFolder": (OLDEST, 0, 0),
                  "SetCurrentFolder": (OLDEST, 1, 1), "AddSubFolder": (OLDEST, 2, 2), "DeleteFolders": (OLDEST, 1, 1),
                  "ImportMedia": (OLDEST, 1, 1), "ImportFolderFromFile": ("18.5", 1, 2),
                  "ImportTimelineFromFile": (OLDEST, 1, 2), "CreateEmptyTimeline": (OLDEST, 1, 1),
                  "DeleteTimelines": (OLDEST, 1, 1), "AppendToTimeline": (OLDEST, 1, None),
                  "DeleteClips": (OLDEST, 1, 1), "GetSelectedClips": ("19.1", 0, 0)},
    "Folder": {"GetName": (OLDEST, 0, 0), "GetUniqueId": ("18.5", 0, 0), "GetClipList": (OLDEST, 0, 0),
               "GetSubFolderList": (OLDEST, 0, 0)},
    "MediaPoolItem": {"GetName": (OLDEST, 0, 0), "GetMediaId": (OLDEST, 0, 0), "GetUniqueId": ("18.5", 0, 0),
                      "GetClipProperty": (OLDEST, 0, 1), "GetMetadata": (OLDEST, 0, 1),
                      "SetMetadata": (OLDEST, 1, 2), "GetMarkInOut": ("19.1", 0, 0)},
    "Timeline": {"GetName": (OLDEST, 0, 0), "GetUniqueId": ("18.5", 0, 0), "GetStartFrame": (OLDEST, 0, 0),
                 "GetSetting": (OLDEST, 0, 1), "GetCurrentTimecode": (OLDEST, 0, 0),
                 "SetCurrentTimecode": (OLDEST, 1, 1), "GetTrackCount": (OLDEST, 1, 1), "AddTrack": ("18.5", 1, 2),
                 "GetItemListInTrack": (OLDEST, 2, 2), "DeleteClips": (OLDEST, 1, 2), "Export": (OLDEST, 3, 3),
                 "GetMediaPoolItem": ("19.1", 0, 0)},
    "TimelineItem": {"GetName": (OLDEST, 0, 0), "GetUniqueId": ("18.5", 0, 0), "GetStart": (OLDEST, 0, 0),
                     "GetEnd": (OLDEST, 0, 0), "GetDuration": (OLDEST, 0, 0), "GetMediaPoolItem": (OLDEST, 0, 0),
                     "GetFusionCompCount": (OLDEST, 0, 0), "GetFusionCompByIndex": (OLDEST, 1, 1),
                     "GetFusionCompNameList": (OLDEST, 0, 0), "ImportFusionComp": (OLDEST, 1, 1),
                     "ExportFusionComp": (OLDEST, 2, 2), "LoadFusionCompByName": (OLDEST, 1, 1),
                     "DeleteFusionCompByName": (OLDEST, 1, 1)},
    "Comp": {"GetToolList": (OLDEST, 0, 2)},
    "Tool": {"GetAttrs": (OLDEST, 0, 1), "GetInputList": (OLDEST, 0, 1)},
    "Input": {"GetConnectedOutput": (OLDEST, 0, 0), "ConnectTo": (OLDEST, 0, 1)},
    "Output": {},
}
API_CONSTANTS = {"Resolve": ("EXPORT_NONE", "EXPORT_DRT")}


def version_tuple(text):
    numbers = []
    for part in str(text).split("."):
        digits = "".join(ch for ch in part if ch.isdigit())
        numbers.append(int(digits) if digits else 0)
    return tuple(numbers)


class UndocumentedCall(AttributeError):
    """A call the documented API does not have on that object."""


def remote(value):
    """What a script receives for a value the API returns: every object a new
    handle (as Resolve's PyRemoteObject is), lists and dicts of handles."""
    if isinstance(value, FakeObject):
        return Remote(value)
    if isinstance(value, list):
        return [remote(item) for item in value]
    if isinstance(value, dict):
        return dict((key, remote(item)) for key, item in value.items())
    return value


def local(value):
    """The simulated objects behind what a script passes in."""
    if isinstance(value, Remote):
        return object.__getattribute__(value, "_target")
    if isinstance(value, (list, tuple)):
        return [local(item) for item in value]
    if isinstance(value, dict):
        return dict((key, local(item)) for key, item in value.items())
    return value


class Remote(object):
    """A script's handle on one simulated object.  Like the real handles,
    hasattr() is true for every name and dir() lists the methods; a call that
    the documented API does not offer is refused."""

    __slots__ = ("_target",)

    def __init__(self, target):
        object.__setattr__(self, "_target", target)

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        target = object.__getattribute__(self, "_target")
        kind = type(target).__name__[4:]
        if name in API_CONSTANTS.get(kind, ()):
            return getattr(target, name)
        return lambda *args: target.api.call(target, kind, name, args)

    def __setattr__(self, name, value):
        raise UndocumentedCall("the API objects take no attributes")

    def __dir__(self):
        target = object.__getattribute__(self, "_target")
        kind = type(target).__name__[4:]
        return sorted(name for name in API_METHODS.get(kind, {}) if target.api.offers(kind, name))


class FakeObject(object):
    """The simulated side of one API object.  Scripts never hold it: they hold
    a Remote of it, which enforces the documented API."""

    def describe(self):
        return {"kind": type(self).__name__[4:], "name": getattr(self, "name", None)}


class FakeNamed(FakeObject):
    """An API object with a name and a unique id."""

    def GetName(self):
        return self.name

    def GetUniqueId(self):
        return self.uid


# --- Fusion ------------------------------------------------------------------------


class FakeInput(FakeObject):
    def __init__(self, api, name, animated):
        self.api, self.name, self.animated = api, name, animated

    def GetConnectedOutput(self):
        return FakeOutput(self.api, self.name) if self.animated else None

    def ConnectTo(self, output=None):
        self.animated = output is not None
        return True


class FakeOutput(FakeObject):
    def __init__(self, api, name):
        self.api, self.name = api, "BezierSpline for " + name


class FakeTool(FakeObject):
    def __init__(self, api, layout):
        self.api = api
        self.tool_id = layout["id"]
        self.name = layout.get("name", layout["id"])
        self.visible = layout.get("visible", True)
        self.inputs = [FakeInput(api, key, bool(value.get("animated")))
                       for key, value in layout.get("inputs", {}).items()]
        self.values = dict((key, value.get("value")) for key, value in layout.get("inputs", {}).items())

    def GetAttrs(self):
        return {"TOOLS_RegID": self.tool_id, "TOOLS_Name": self.name, "TOOLB_Visible": self.visible}

    def GetInputList(self):
        return dict((float(index + 1), value) for index, value in enumerate(self.inputs))

    def layout(self):
        inputs = dict((value.name, {"value": self.values.get(value.name), "animated": value.animated})
                      for value in self.inputs)
        return {"id": self.tool_id, "name": self.name, "visible": self.visible, "inputs": inputs}


class FakeComp(FakeObject):
    def __init__(self, api, layout, name="Composition 1"):
        self.api, self.name = api, name
        self.tools = [FakeTool(api, tool) for tool in layout.get("tools", [])]

    def GetToolList(self, selected=False, kind=None):
        tools = [tool for tool in self.tools if kind is None or tool.tool_id == kind]
        return dict((float(index + 1), tool) for index, tool in enumerate(tools))

    def layout(self):
        return {"tools": [tool.layout() for tool in self.tools]}


def title_comp_spec(title):
    """A Text+ title's composition: Text+ named Template, then MediaOut."""
    animated = set(title.get("animated", []))
    inputs = {"StyledText": {"value": title.get("text", "Title")}, "Size": {"value": 0.08}, "Font": {"value": "Open Sans"}}
    for key in animated:
        inputs.setdefault(key, {"value": 1.0})
        inputs[key]["animated"] = True
    tools = [{"id": "TextPlus", "name": "Template", "inputs": inputs}]
    tools += [{"id": kind, "name": kind + "1"} for kind in title.get("extra_tools", [])]
    tools += [{"id": "BezierSpline", "name": key + "Spline", "visible": False} for key in sorted(animated)]
    tools.append({"id": "MediaOut", "name": "MediaOut1", "inputs": {"Input": {"value": None}}})
    return {"tools": tools}


# --- Media Pool ----------------------------------------------------------------------


class FakeMediaPoolItem(FakeNamed):
    def __init__(self, api, name, properties, uid=None, marks=None, comp=None, timeline=None):
        self.api, self.name = api, name
        self.uid = uid or new_uid("clip")
        self.properties = dict(properties)
        self.properties.setdefault("Clip Name", name)
        self.marks = marks or {}
        self.metadata = {}
        self.comp = comp  # layout of a title's composition
        self.timeline = timeline

    def GetMediaId(self):
        return "media-" + self.uid

    def GetMetadata(self, key=None):
        return dict(self.metadata) if key is None else self.metadata.get(key, "")

    def SetMetadata(self, key, value=None):
        values = key if isinstance(key, dict) else {key: value}
        if not all(isinstance(item, str) for item in values.values()):
            return False
        self.metadata.update(values)
        return True

    def GetClipProperty(self, key=None):
        if key is None:
            return dict(self.properties)
        return self.properties.get(key, "")

    def GetMarkInOut(self):
        return copy.deepcopy(self.marks)

    def frames(self):
        try:
            return max(1, int(float(self.properties.get("Frames") or 0)))
        except ValueError:
            return 1

    def describe(self):
        return {"kind": "MediaPoolItem", "name": self.name, "uid": self.uid,
                "file_path": self.properties.get("File Path", "")}


class FakeFolder(FakeNamed):
    def __init__(self, api, name):
        self.api, self.name = api, name
        self.uid = new_uid("folder")
        self.clips, self.folders = [], []

    def GetClipList(self):
        return list(self.clips)

    def GetSubFolderList(self):
        return list(self.folders)

    def walk(self):
        yield self
        for folder in self.folders:
            for inner in folder.walk():
                yield inner


def audio_properties(path, fps, frames=None, channels=2):
    if frames is None:
        frames = wav_frames(path, fps)
    return {"File Path": path, "Type": "Audio", "FPS": fps, "Frames": str(frames), "Audio Ch": str(channels),
            "Resolution": "", "Sample Rate": "48000"}


def wav_frames(path, fps):
    try:
        with wave.open(path, "rb") as sound:
            return max(1, int(sound.getnframes() * fps / sound.getframerate()))
    except (OSError, wave.Error, EOFError):
        return 48


class FakeMediaPool(FakeObject):
    def __init__(self, api, project):
        self.api, self.project = api, project
        self.root = FakeFolder(api, "Master")
        self.current = self.root
        self.selected = []

    def GetRootFolder(self):
        return self.root

    def GetCurrentFolder(self):
        return self.current

    def SetCurrentFolder(self, folder):
        if not any(folder is known for known in self.root.walk()):
            return False
        self.current = folder
        return True

    def AddSubFolder(self, parent, name):
        folder = FakeFolder(self.api, name)
        parent.folders.append(folder)
        return folder

    def DeleteFolders(self, folders):
        for parent in self.root.walk():
            parent.folders = [folder for folder in parent.folders if not any(folder is gone for gone in folders)]
        if not any(self.current is known for known in self.root.walk()):
            self.current = self.root
        return True

    def DeleteClips(self, clips):
        for folder in self.root.walk():
            folder.clips = [clip for clip in folder.clips if not any(clip is gone for gone in clips)]
        return True

    def GetSelectedClips(self):
        return list(self.selected)

    def ImportMedia(self, paths):
        imported = []
        for path in paths:
            if isinstance(path, str) and os.path.isfile(path):
                clip = FakeMediaPoolItem(self.api, os.path.basename(path), audio_properties(path, 24.0))
                self.current.clips.append(clip)
                imported.append(clip)
        return imported

    def ImportFolderFromFile(self, path, source_clips_path=""):
        try:
            with open(path, encoding="utf-8") as handle:
                bin_spec = json.load(handle)["fake_resolve_bin"]
        except (OSError, ValueError, KeyError, TypeError):
            return False
        folder = self.AddSubFolder(self.current, bin_spec.get("name", "Bin"))
        for layout in bin_spec.get("clips", []):
            folder.clips.append(self.project.make_clip(layout, ""))
        return True

    def ImportTimelineFromFile(self, path, options=None):
        try:
            with open(path, encoding="utf-8") as handle:
                drt = json.load(handle)["fake_resolve_drt"]
        except (OSError, ValueError, KeyError, TypeError):
            return None
        name = os.path.splitext(os.path.basename(path))[0]
        suffix = 1
        while self.project.timeline_named(name if suffix == 1 else "%s %d" % (name, suffix)):
            suffix += 1
        timeline = self.project.add_timeline(name if suffix == 1 else "%s %d" % (name, suffix), drt["settings"])
        for layout in drt["items"]:
            source = FakeMediaPoolItem(self.api, layout["name"], {"File Path": "", "Type": "Fusion Title",
                                                                "Frames": str(layout["duration"])},
                                       comp=layout.get("comp"))
            self.current.clips.append(source)
            timeline.place(source, layout["kind"], layout["track"], layout["start"], layout["duration"], layout.get("comp"))
        self.project.current_timeline = timeline
        return timeline

    def CreateEmptyTimeline(self, name):
        if not name or self.project.timeline_named(name):
            return None
        settings = dict(self.project.settings)
        return self.project.add_timeline(name, settings)

    def DeleteTimelines(self, timelines):
        for timeline in timelines:
            self.project.remove_timeline(timeline)
        return True

    def AppendToTimeline(self, clip_infos):
        timeline = self.project.current_timeline
        placed = []
        if timeline is None:
            return placed
        for info in clip_infos:
            clip = info["mediaPoolItem"]
            kind = "audio" if info.get("mediaType") == 2 else "video"
            track = info.get("trackIndex", 1)
            duration = clip.frames()
            start = info.get("recordFrame", timeline.track_end(kind, track))
            item = timeline.place(clip, kind, track, start, duration, clip.comp)
            if item is not None:
                placed.append(item)
        return placed


# --- timelines ---------------------------------------------------------------------------


class FakeTimelineItem(FakeNamed):
    def __init__(self, api, clip, kind, track, start, duration, comp):
        self.api, self.clip, self.kind, self.track = api, clip, kind, track
        self.name = clip.name if clip else "item"
        self.uid = new_uid("item")
        self.start, self.duration = start, duration
        self.comps = [FakeComp(api, comp)] if comp else []
        self.active_comp = 0

    def GetStart(self):
        return self.start

    def GetEnd(self):
        return self.start + self.duration

    def GetDuration(self):
        return self.duration

    def GetMediaPoolItem(self):
        return None if self.comps else self.clip

    def GetFusionCompCount(self):
        return len(self.comps)

    def GetFusionCompByIndex(self, index):
        return self.comps[index - 1] if 1 <= index <= len(self.comps) else None

    def GetFusionCompNameList(self):
        return [comp.name for comp in self.comps]

    def ExportFusionComp(self, path, index):
        comp = self.GetFusionCompByIndex(index)
        if comp is None:
            return False
        with open(path, "w", encoding="utf-8") as handle:
            json.dump({"fake_resolve_comp": comp.layout()}, handle)
        return True

    def ImportFusionComp(self, path):
        try:
            with open(path, encoding="utf-8") as handle:
                layout = json.load(handle)["fake_resolve_comp"]
        except (OSError, ValueError, KeyError):
            return None
        comp = FakeComp(self.api, layout, "Composition %d" % (len(self.comps) + 1))
        self.comps.append(comp)
        return comp

    def LoadFusionCompByName(self, name):
        for index, comp in enumerate(self.comps):
            if comp.name == name:
                self.active_comp = index
                return True
        return False

    def DeleteFusionCompByName(self, name):
        for index, comp in enumerate(self.comps):
            if comp.name == name and index != self.active_comp:
                active = self.comps[self.active_comp]
                del self.comps[index]
                self.active_comp = self.comps.index(active)
                return True
        return False

    def loaded_comp(self):
        return self.comps[self.active_comp] if self.comps else None

    def describe(self):
        return {"kind": "TimelineItem", "name": self.name, "uid": self.uid, "track": [self.kind, self.track],
                "start": self.start}


class FakeTimeline(FakeNamed):
    def __init__(self, api, project, name, settings):
        self.api, self.project, self.name = api, project, name
        self.uid = new_uid("timeline")
        self.fps = str(settings.get("fps", "24"))
        self.drop_frame = bool(settings.get("drop_frame", False))
        self.start_frame = int(settings.get("start_frame", 86400))
        self.playhead = int(settings.get("playhead_frame", self.start_frame))
        self.tracks = {"video": [[] for _ in range(settings.get("video_tracks", 1))],
                       "audio": [[] for _ in range(settings.get("audio_tracks", 1))]}
        self.pool_item = None

    def settings(self):
        return {"fps": self.fps, "drop_frame": self.drop_frame, "start_frame": self.start_frame,
                "playhead_frame": self.start_frame, "video_tracks": 1, "audio_tracks": 1}

    def GetStartFrame(self):
        return self.start_frame

    def GetSetting(self, key=None):
        values = {"timelineFrameRate": self.fps, "timelineDropFrameTimecode": "1" if self.drop_frame else "0"}
        return values if key is None else values.get(key, "")

    def GetCurrentTimecode(self):
        if self.api.page not in PLAYHEAD_PAGES:
            return ""
        return frame_to_timecode(self.playhead, float(self.fps), self.drop_frame)

    def SetCurrentTimecode(self, timecode):
        if self.api.page not in PLAYHEAD_PAGES:
            return False
        frame = timecode_to_frame(timecode, float(self.fps), self.drop_frame)
        if frame is None or frame < self.start_frame:
            return False
        self.playhead = frame
        return True

    def GetTrackCount(self, kind):
        return len(self.tracks.get(kind, []))

    def AddTrack(self, kind, sub_type=None):
        if kind not in self.tracks or (kind == "audio" and sub_type is None):
            return False
        self.tracks[kind].append([])
        return True

    def GetItemListInTrack(self, kind, index):
        tracks = self.tracks.get(kind, [])
        return list(tracks[index - 1]) if 1 <= index <= len(tracks) else []

    def DeleteClips(self, items, ripple=False):
        if self.api.page == "fairlight":  # refused there, as Resolve does
            return False
        for track in self.tracks["video"] + self.tracks["audio"]:
            track[:] = [item for item in track if not any(item is gone for gone in items)]
        return True

    def Export(self, path, export_type, export_subtype):
        if export_type != EXPORT_DRT:
            return False
        items = [{"name": item.name, "kind": item.kind, "track": item.track, "start": item.start,
                  "duration": item.duration, "comp": item.loaded_comp().layout() if item.comps else None}
                 for kind in ("video", "audio") for track in self.tracks[kind] for item in track]
        with open(path, "w", encoding="utf-8") as handle:
            json.dump({"fake_resolve_drt": {"settings": self.settings(), "items": items}}, handle)
        return True

    def GetMediaPoolItem(self):
        return self.pool_item

    def place(self, clip, kind, track, start, duration, comp):
        """Puts an item on the track; an occupied place keeps what it has and
        the API still hands back an item that is nowhere (as Resolve does)."""
        tracks = self.tracks[kind]
        if not 1 <= track <= len(tracks):
            return None
        item = FakeTimelineItem(self.api, clip, kind, track, start, duration, comp)
        if any(other.start < start + duration and start < other.start + other.duration for other in tracks[track - 1]):
            item.uid = ""
            return item
        tracks[track - 1].append(item)
        return item

    def track_end(self, kind, track):
        items = self.tracks[kind][track - 1] if 1 <= track <= len(self.tracks[kind]) else []
        return max([item.start + item.duration for item in items] + [self.start_frame])

    def item_under_playhead(self):
        for track in self.tracks["video"]:
            for item in track:
                if item.start <= self.playhead < item.start + item.duration:
                    return item
        return None


def frame_to_timecode(frame, fps, drop):
    nominal = int(round(fps))
    if drop:
        skip = nominal // 15
        ten_minutes = nominal * 600 - 9 * skip
        minute = nominal * 60 - skip
        blocks, remainder = divmod(frame, ten_minutes)
        extra = 0 if remainder < skip else skip * ((remainder - skip) // minute)
        frame = frame + 9 * skip * blocks + extra
    seconds, frames = divmod(frame, nominal)
    minutes, seconds = divmod(seconds, 60)
    hours, minutes = divmod(minutes, 60)
    return "%02d:%02d:%02d%s%02d" % (hours, minutes, seconds, ";" if drop else ":", frames)


def timecode_to_frame(timecode, fps, drop):
    parts = timecode.replace(";", ":").split(":")
    if len(parts) != 4 or not all(part.isdigit() for part in parts):
        return None
    hours, minutes, seconds, frames = [int(part) for part in parts]
    nominal = int(round(fps))
    frame = ((hours * 60 + minutes) * 60 + seconds) * nominal + frames
    if drop:
        total_minutes = hours * 60 + minutes
        frame -= (nominal // 15) * (total_minutes - total_minutes // 10)
    return frame


# --- project and Resolve ---------------------------------------------------------------


class FakeProject(FakeNamed):
    def __init__(self, api, layout, base_folder):
        self.api, self.name = api, layout.get("name", "Project")
        self.uid = new_uid("project")
        self.base_folder = base_folder
        self.timelines = []
        self.current_timeline = None
        self.pool = FakeMediaPool(api, self)
        timeline_spec = layout.get("timeline")
        self.settings = dict(timeline_spec or {})
        if timeline_spec is not None:
            self.current_timeline = self.add_timeline(timeline_spec.get("name", "Timeline 1"), timeline_spec)
            for item in timeline_spec.get("items", []):
                filler = FakeMediaPoolItem(api, "filler", {"File Path": "", "Frames": str(item["duration"])})
                self.current_timeline.place(filler, item["kind"], item["track"], item["start"], item["duration"], None)
        for clip_spec in layout.get("clips", []):
            folder = self.pool.root
            if clip_spec.get("folder"):
                folder = next((f for f in self.pool.root.folders if f.name == clip_spec["folder"]), None)
                folder = folder or self.pool.AddSubFolder(self.pool.root, clip_spec["folder"])
            clip = self.make_clip(clip_spec, base_folder)
            folder.clips.append(clip)
            if clip_spec.get("selected"):
                self.pool.selected.append(clip)

    def make_clip(self, layout, base_folder):
        if "title" in layout:
            properties = {"File Path": "", "Type": layout.get("type", "Fusion Title"),
                          "Frames": str(layout.get("frames", 120)), "FPS": layout.get("fps", 24.0)}
            properties.update(layout.get("properties", {}))
            return FakeMediaPoolItem(self.api, layout["name"], properties, layout.get("uid"),
                                     comp=title_comp_spec(layout["title"]))
        path = layout.get("file_path", "")
        if path and not os.path.isabs(path):
            path = os.path.join(base_folder, path)
        fps = layout.get("fps", 24.0)
        properties = audio_properties(path, fps, layout.get("frames"), layout.get("audio_channels", 2))
        properties["Type"] = layout.get("type", "Audio")
        properties.update(layout.get("properties", {}))
        return FakeMediaPoolItem(self.api, layout["name"], properties, layout.get("uid"), marks=layout.get("marks"))

    def add_timeline(self, name, settings):
        timeline = FakeTimeline(self.api, self, name, settings)
        timeline.pool_item = FakeMediaPoolItem(self.api, name, {"File Path": "", "Type": "Timeline"},
                                               timeline=timeline)
        self.pool.current.clips.append(timeline.pool_item)
        self.timelines.append(timeline)
        return timeline

    def timeline_named(self, name):
        return next((timeline for timeline in self.timelines if timeline.name == name), None)

    def remove_timeline(self, timeline):
        self.timelines = [known for known in self.timelines if known is not timeline]
        for folder in self.pool.root.walk():
            folder.clips = [clip for clip in folder.clips if clip is not timeline.pool_item]
        if self.current_timeline is timeline:
            self.current_timeline = self.timelines[0] if self.timelines else None

    def GetMediaPool(self):
        return self.pool

    def GetCurrentTimeline(self):
        return self.current_timeline

    def SetCurrentTimeline(self, timeline):
        if not any(timeline is known for known in self.timelines):
            return False
        self.current_timeline = timeline
        return True

    def GetTimelineCount(self):
        return len(self.timelines)

    def GetTimelineByIndex(self, index):
        return self.timelines[index - 1] if 1 <= index <= len(self.timelines) else None

    def ExportCurrentFrameAsStill(self, path):
        timeline = self.current_timeline
        if self.api.page not in PLAYHEAD_PAGES or timeline is None or timeline.item_under_playhead() is None:
            return False
        with open(path, "wb") as handle:
            handle.write(tiny_png())
        return True


class FakeProjectManager(FakeObject):
    def __init__(self, api, project):
        self.api, self.project = api, project

    def GetCurrentProject(self):
        return self.project


class FakeResolve(FakeObject):
    EXPORT_NONE = EXPORT_NONE
    EXPORT_DRT = EXPORT_DRT

    def __init__(self, fixture, base_folder=".", log=None):
        self.api = self
        self.log = log or CallLog()
        self.page = fixture.get("page", "edit")
        self.version = fixture.get("version", "19.1.3.7")
        self.missing = set(fixture.get("missing_methods", []))
        self.failing = dict(fixture.get("failing_methods", {}))
        self.raising = set(fixture.get("raising_methods", []))
        self.delays = dict(fixture.get("delayed_methods", {}))
        # How a delayed call waits: a test may pass its own clock's advance instead.
        self.sleep = fixture.get("sleep", time.sleep)
        self.refused = []  # "Kind.Method: why" of every refused call
        project = fixture.get("project", {})
        self.project = FakeProject(self, project, base_folder) if project is not None else None
        self.manager = FakeProjectManager(self, self.project)

    def offers(self, kind, name):
        entry = API_METHODS.get(kind, {}).get(name)
        return (entry is not None and version_tuple(entry[0]) <= version_tuple(self.version)
                and "%s.%s" % (kind, name) not in self.missing)

    def refusal(self, kind, name, args):
        entry = API_METHODS.get(kind, {}).get(name)
        if entry is None:
            return "not in the documented API of %s" % kind
        if not self.offers(kind, name):
            return "not in Resolve %s" % self.version
        least, most = entry[1], entry[2]
        if len(args) < least or (most is not None and len(args) > most):
            return "takes %s arguments, given %d" % (least if least == most else "%s to %s" % (least, most), len(args))
        return None

    def call(self, target, kind, name, args):
        """One call of a script, checked against the documented API, recorded,
        and then delayed, failed or raised as the world says."""
        label = "%s.%s" % (kind, name)
        args = local(list(args))
        why = self.refusal(kind, name, args)
        self.log.record(label, args, why)
        if why:
            self.refused.append("%s: %s" % (label, why))
            raise UndocumentedCall("%s %s" % (label, why))
        if label in self.delays:
            self.sleep(self.delays[label])
        if label in self.raising:
            raise RuntimeError("lost connection to Resolve")
        if label in self.failing:
            return remote(copy.deepcopy(self.failing[label]))
        return remote(getattr(target, name)(*args))

    def GetProjectManager(self):
        return self.manager

    def GetProductName(self):
        return "DaVinci Resolve"

    def GetVersionString(self):
        return self.version

    def GetCurrentPage(self):
        return self.page

    def OpenPage(self, name):
        self.page = name
        return True

    def describe(self):
        return {"kind": "Resolve"}


class FakeFusionApp(object):
    """The `app` global that Resolve gives a script started from Fusion."""

    def __init__(self, resolve):
        self.resolve = resolve

    def GetResolve(self):
        return remote(self.resolve)


def tiny_png():
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"\x00\x00")) + chunk(b"IEND", b"")


def build_resolve(fixture, base_folder=".", calls_path=None):
    return FakeResolve(fixture, base_folder, CallLog(calls_path))
