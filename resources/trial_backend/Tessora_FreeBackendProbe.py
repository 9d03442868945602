# -*- coding: utf-8 -*-
"""The worker that runs inside Resolve for Nimbrel Free.

It keeps the state file, polls the command file, runs each request once in
Resolve through the scripting API and writes the result file.  The launcher
starts it with main(); tests drive Worker directly with a simulated Resolve.

Python 3.6 compatible, standard library only.
"""

import collections
import contextlib
import errno
import os
import re
import signal
import stat
import sys
import time
import traceback
import uuid

import resolve_backend_protocol as protocol

# The program polls its result every 50 ms; a request waits at most this long
# before the worker sees it.
COMMAND_POLL_SECONDS = 0.05
READINESS_CHECK_SECONDS = 1.0
# Resolve calls that keep raising for this long mean Resolve has gone away.
RESOLVE_LOST_EXIT_SECONDS = 10.0
ANSWERED_ID_MEMORY = 256
MAX_REQUEST_ID_LENGTH = 128
# The program waits 30 s for a result from its first write of the request; the
# card export stops starting cards once this much of it has gone.
COMMAND_BUDGET_SECONDS = 24.0
# Error texts quote at most this much of a received value.
MAX_QUOTED_LENGTH = 200

BIN_NAME = "Nimbrel Free"
# Marks, in the Comments metadata, the title clip that a card's DRT file brought
# into our bin, so that later inserts of that card find it again.
DRT_TITLE_MARK = "Nimbrel Free card: "
SCRATCH_TIMELINE_PREFIX = "Nimbrel Free export "
PLAYHEAD_PAGES = ("cut", "edit", "color", "fairlight", "deliver")
MAX_TRACK_INDEX = 99
MAX_RECORD_FRAME = 2 ** 31 - 1
MAX_FILE_STEM_LENGTH = 80

TEXT_NO_SCRIPTING = "找不到 Resolve 的腳本介面，Nimbrel Free 無法連線；請確認 Resolve 允許執行腳本。"
TEXT_NO_PROJECT_MANAGER = "Resolve 尚未準備好，請稍候再試。"
TEXT_NO_PROJECT = "Resolve 尚未開啟專案，請先開啟或建立專案。"
TEXT_UNREACHABLE = "Resolve 沒有回應，請確認 Resolve 仍在執行。"
TEXT_STOPPED = "Resolve 已關閉或 Nimbrel Free 連線已停止，請重新開啟 Resolve。"


class BackendFailure(Exception):
    """A request that cannot be done; the message is shown to the user."""

    def __init__(self, error_code, message):
        Exception.__init__(self, message)
        self.error_code = error_code
        self.message = message


# --- finding Resolve ----------------------------------------------------------


def find_resolve(namespace):
    """Resolve's scripting object, the way a script started by Resolve gets it:
    the global `resolve`, then app/fusion.GetResolve(), then bmd.scriptapp(),
    then the DaVinciResolveScript module."""
    if namespace.get("resolve"):
        return namespace["resolve"]
    for name in ("app", "fusion", "fu"):
        host = namespace.get(name)
        if host is not None:
            found = _quietly(lambda: host.GetResolve())
            if found:
                return found
    bmd = namespace.get("bmd")
    if bmd is not None:
        found = _quietly(lambda: bmd.scriptapp("Resolve"))
        if found:
            return found
    try:
        import DaVinciResolveScript
    except ImportError:
        return None
    return _quietly(lambda: DaVinciResolveScript.scriptapp("Resolve"))


def _quietly(call):
    try:
        return call()
    except Exception:
        return None


def has_method(api_object, name):
    # Resolve's remote objects answer hasattr() with True for any name.
    return api_object is not None and name in dir(api_object)


def values_of(listing):
    """Resolve gives lists, or dicts keyed 1, 2, ... where Lua has tables."""
    if not listing:
        return []
    if isinstance(listing, dict):
        return [listing[key] for key in sorted(listing)]
    return list(listing)


def quoted(value):
    """A received value, or an error, as an error message may quote it."""
    text = str(value) if isinstance(value, BaseException) else protocol.read_text(value)
    return text if len(text) <= MAX_QUOTED_LENGTH else text[:MAX_QUOTED_LENGTH] + "…"


def same_file_path(first, second):
    def normal(path):
        return os.path.normcase(os.path.normpath(os.path.abspath(path)))

    return bool(first) and bool(second) and normal(first) == normal(second)


# --- frame rates and timecode ------------------------------------------------


def timeline_frame_rate(timeline):
    """(frames per second, drop frame) of a timeline's own settings."""
    text = protocol.read_text(timeline.GetSetting("timelineFrameRate")).strip()
    match = re.match(r"([0-9]+(?:\.[0-9]+)?)", text)
    if not match or float(match.group(1)) <= 0:
        raise BackendFailure("timeline_unreadable", "無法讀取時間軸的影格率。")
    fps = float(match.group(1))
    flag = protocol.read_text(timeline.GetSetting("timelineDropFrameTimecode")).strip().lower()
    drop = "DF" in text.upper() or flag in ("1", "true")
    return fps, drop and _drop_per_minute(fps) > 0


def _nominal_rate(fps):
    return int(round(fps))


def _drop_per_minute(fps):
    nominal = _nominal_rate(fps)
    if nominal in (30, 60, 120) and abs(fps - nominal) > 1e-6:
        return nominal // 15
    return 0


def timecode_to_frames(timecode, fps, drop):
    """Absolute frame number of "hh:mm:ss:ff" (";" marks drop frame)."""
    text = protocol.read_text(timecode).strip()
    fields = re.split(r"[:;.]", text)
    if len(fields) != 4 or not all(field.isdigit() for field in fields):
        raise BackendFailure("playhead_unreadable", "無法讀取播放頭位置，請切換到剪輯頁面後再試。")
    hours, minutes, seconds, frames = [int(field) for field in fields]
    nominal = _nominal_rate(fps)
    total = ((hours * 60 + minutes) * 60 + seconds) * nominal + frames
    dropped = _drop_per_minute(fps) if (drop or ";" in text) else 0
    total_minutes = hours * 60 + minutes
    return total - dropped * (total_minutes - total_minutes // 10)


def frames_to_timecode(frame, fps, drop):
    nominal = _nominal_rate(fps)
    dropped = _drop_per_minute(fps) if drop else 0
    if dropped:
        per_ten_minutes = nominal * 600 - dropped * 9
        per_minute = nominal * 60 - dropped
        tens, rest = divmod(frame, per_ten_minutes)
        frame += dropped * 9 * tens
        if rest > dropped:
            frame += dropped * ((rest - dropped) // per_minute)
    frames = frame % nominal
    seconds = (frame // nominal) % 60
    minutes = (frame // (nominal * 60)) % 60
    hours = frame // (nominal * 3600)
    return "%02d:%02d:%02d%s%02d" % (hours, minutes, seconds, ";" if dropped else ":", frames)


# --- export file names ---------------------------------------------------------

_UNSAFE_NAME_PARTS = re.compile(r'(?:[\x00-\x1f\x7f<>:"/\\|?*]|\.{2,})+')
_RESERVED_WINDOWS_NAMES = set(["CON", "PRN", "AUX", "NUL"] + ["COM%d" % n for n in range(1, 10)] +
                              ["LPT%d" % n for n in range(1, 10)])


def safe_file_stem(name, fallback):
    """A file name stem from a clip name: no separator, no "..", no character
    Windows refuses, no reserved device name."""
    stem = _UNSAFE_NAME_PARTS.sub("_", protocol.read_text(name))
    stem = stem.strip(" .")[:MAX_FILE_STEM_LENGTH].strip(" .")
    if not stem.strip("_ ."):
        stem = fallback
    if stem.split(".")[0].upper() in _RESERVED_WINDOWS_NAMES:
        stem = "_" + stem
    return stem


class ExportNames(object):
    """Stems that are unique in one output folder for every given suffix."""

    def __init__(self, folder, suffixes):
        self.folder = folder
        self.suffixes = suffixes
        self.taken = set()

    def reserve(self, name):
        base = safe_file_stem(name, "title_card")
        stem, number = base, 1
        while self._used(stem):
            number += 1
            stem = "%s_%d" % (base, number)
        self.taken.add(stem.lower())
        return [os.path.join(self.folder, stem + suffix) for suffix in self.suffixes]

    def _used(self, stem):
        if stem.lower() in self.taken:
            return True
        return any(os.path.lexists(os.path.join(self.folder, stem + suffix)) for suffix in self.suffixes)


# --- parameters -----------------------------------------------------------------


def text_param(params, key, required=True):
    value = params.get(key)
    if value is not None and not isinstance(value, str):
        raise BackendFailure("invalid_params", "參數 %s 必須是文字。" % key)
    text = value or ""
    if required and not text.strip():
        raise BackendFailure("invalid_params", "缺少參數 %s。" % key)
    return text


def track_param(params):
    try:
        track = protocol.read_integer(params.get("track_index"))
    except ValueError:
        track = 0
    if not 1 <= track <= MAX_TRACK_INDEX:
        raise BackendFailure("invalid_params", "軌道編號必須介於 1 到 %d。" % MAX_TRACK_INDEX)
    return track


def existing_file_param(params, key, message):
    """A file named by its full path: a relative one would count from
    Resolve's own working folder."""
    path = text_param(params, key)
    if not os.path.isabs(path):
        raise BackendFailure("invalid_params", "參數 %s 必須是完整路徑：%s" % (key, quoted(path)))
    if not os.path.isfile(path):
        raise BackendFailure("file_not_found", message + quoted(path))
    return os.path.normpath(path)


def optional_file(path):
    """A file named by its full path that exists, else ""."""
    return path if path and os.path.isabs(path) and os.path.isfile(path) else ""


# --- the Resolve project ------------------------------------------------------------


class Session(object):
    """What the commands need of Resolve, each step checked, since the API
    reports failure only through None and False."""

    def __init__(self, resolve, monotonic=time.monotonic):
        self.resolve = resolve
        self.monotonic = monotonic
        self.deadline = None  # monotonic time by which the running command answers
        self.refused_carriers = set()  # carrier files that would not import, as file_key()

    def readiness(self):
        """(ok, error, error_code); raises when Resolve does not answer."""
        manager = self.resolve.GetProjectManager()
        if not manager:
            return False, TEXT_NO_PROJECT_MANAGER, "resolve_not_ready"
        if not manager.GetCurrentProject():
            return False, TEXT_NO_PROJECT, "no_project"
        return True, "", ""

    def project(self):
        manager = self.resolve.GetProjectManager()
        project = manager.GetCurrentProject() if manager else None
        if not project:
            raise BackendFailure("no_project", TEXT_NO_PROJECT)
        return project

    def media_pool(self):
        pool = self.project().GetMediaPool()
        if not pool:
            raise BackendFailure("no_media_pool", "無法讀取 Resolve 的 Media Pool。")
        return pool

    def timeline(self):
        timeline = self.project().GetCurrentTimeline()
        if not timeline:
            raise BackendFailure("no_timeline", "請先在 Resolve 開啟要插入的時間軸。")
        return timeline

    def selected_clips(self):
        pool = self.media_pool()
        if not has_method(pool, "GetSelectedClips"):
            raise BackendFailure("unsupported_resolve", "這個 Resolve 版本無法讀取 Media Pool 的選取項目，請更新到 19.1 以上。")
        return values_of(pool.GetSelectedClips())

    @contextlib.contextmanager
    def preserved_view(self):
        """Puts back the page, the current timeline and the current Media Pool
        folder that the user had, whatever happens inside."""
        project, pool = self.project(), self.media_pool()
        page = self.resolve.GetCurrentPage()
        timeline = project.GetCurrentTimeline()
        folder = pool.GetCurrentFolder()
        try:
            yield
        finally:
            current = project.GetCurrentTimeline()
            if timeline and not (current and same_timeline(current, timeline)):
                project.SetCurrentTimeline(timeline)
            if folder:
                pool.SetCurrentFolder(folder)
            if page and self.resolve.GetCurrentPage() != page:
                self.resolve.OpenPage(page)

    def show_playhead_page(self):
        # The playhead can be read and moved only on these pages.
        if self.resolve.GetCurrentPage() not in PLAYHEAD_PAGES:
            self.resolve.OpenPage("edit")

    def playhead_frame(self, timeline):
        self.show_playhead_page()
        fps, drop = timeline_frame_rate(timeline)
        return timecode_to_frames(timeline.GetCurrentTimecode(), fps, drop)

    def move_playhead(self, timeline, frame):
        self.show_playhead_page()
        fps, drop = timeline_frame_rate(timeline)
        if not timeline.SetCurrentTimecode(frames_to_timecode(frame, fps, drop)):
            raise BackendFailure("playhead_failed", "無法移動 Resolve 的播放頭。")

    def ensure_tracks(self, timeline, kind, count):
        while (timeline.GetTrackCount(kind) or 0) < count:
            before = timeline.GetTrackCount(kind) or 0
            if not has_method(timeline, "AddTrack"):
                raise BackendFailure("track_failed", "時間軸只有 %d 軌，這個 Resolve 版本無法新增第 %d 軌。" % (before, count))
            if kind == "audio":
                timeline.AddTrack("audio", "stereo") or timeline.AddTrack("audio", {"audioType": "stereo"})
            else:
                timeline.AddTrack(kind)
            if (timeline.GetTrackCount(kind) or 0) <= before:
                raise BackendFailure("track_failed", "無法在時間軸新增第 %d 軌。" % count)

    def own_bin(self):
        """Our bin at the top of the Media Pool, or None while there is none."""
        for folder in values_of(self.media_pool().GetRootFolder().GetSubFolderList()):
            if folder.GetName() == BIN_NAME:
                return folder
        return None

    @contextlib.contextmanager
    def working_in_own_bin(self):
        """Our bin, made the current folder; a bin made for this that holds
        nothing afterwards (an import that failed, a deleted scratch timeline)
        is taken away again."""
        pool, folder = self.media_pool(), self.own_bin()
        made = folder is None
        if made:
            folder = pool.AddSubFolder(pool.GetRootFolder(), BIN_NAME)
            if not folder:
                raise BackendFailure("bin_failed", "無法在 Media Pool 建立資料夾「%s」。" % BIN_NAME)
        try:
            self.use_folder(folder)
            yield folder
        finally:
            if made and not values_of(folder.GetClipList()) and not values_of(folder.GetSubFolderList()):
                _quietly(lambda: pool.DeleteFolders([folder]))

    def use_folder(self, folder):
        if not self.media_pool().SetCurrentFolder(folder):
            raise BackendFailure("bin_failed", "無法切換 Media Pool 資料夾。")

    def clip_by_uid(self, clip_uid):
        if not clip_uid:
            return None
        for clip in all_clips(self.media_pool().GetRootFolder()):
            if clip_unique_id(clip) == clip_uid:
                return clip
        return None

    def place(self, timeline, clip, kind, track, frame):
        """Appends clip on track `track` of `kind` at record frame `frame` and
        returns the placed item, read back from the track: Resolve drops an
        append onto an occupied place and may still return an item for it."""
        before = set(item_key(item) for item in self.track_items(timeline, kind, track))
        clip_info = {"mediaPoolItem": clip, "mediaType": 2 if kind == "audio" else 1, "trackIndex": track,
                     "recordFrame": frame}
        self.media_pool().AppendToTimeline([clip_info])
        added = [item for item in self.track_items(timeline, kind, track) if item_key(item) not in before]
        for item in added:
            if item.GetStart() == frame:
                return item
        if added:
            return added[0]
        label = "音軌" if kind == "audio" else "影片軌"
        raise BackendFailure("not_placed", "Resolve 沒有把素材放上%s %d（該位置可能已有素材）。" % (label, track))

    @staticmethod
    def track_items(timeline, kind, track):
        return values_of(timeline.GetItemListInTrack(kind, track))

    def remove_placed(self, timeline, item):
        # DeleteClips is refused on the Fairlight page; the edit page takes it. The
        # caller's preserved_view puts the user's page back afterwards.
        if _quietly(lambda: timeline.DeleteClips([item], False)):
            return
        _quietly(lambda: self.resolve.OpenPage("edit"))
        if not _quietly(lambda: timeline.DeleteClips([item], False)):
            warn("could not take the title of a failed insert off the timeline")


def all_clips(root):
    folders = collections.deque([root])
    while folders:
        folder = folders.popleft()
        for clip in values_of(folder.GetClipList()):
            yield clip
        folders.extend(values_of(folder.GetSubFolderList()))


def unique_id(api_object):
    """GetUniqueId of a timeline, a timeline item or a folder, "" where Resolve
    gives none."""
    if not has_method(api_object, "GetUniqueId"):
        return ""
    return protocol.read_text(_quietly(api_object.GetUniqueId))


def clip_unique_id(clip):
    """A Media Pool item's id: GetUniqueId (Resolve 18.5 and later), else
    GetMediaId, which only Media Pool items have, else ""."""
    uid = unique_id(clip)
    if uid or not has_method(clip, "GetMediaId"):
        return uid
    return protocol.read_text(_quietly(clip.GetMediaId))


def item_key(item):
    """Tells the items of one track apart: by id, else by the frames it covers
    (items of one track never overlap).  Every call hands out a new handle, so
    the handle itself tells nothing."""
    uid = unique_id(item)
    return ("id", uid) if uid else ("frames", item.GetStart(), item.GetEnd())


def same_timeline(first, second):
    """By id, else by name (Resolve keeps timeline names unique in a project)."""
    first_id, second_id = unique_id(first), unique_id(second)
    if first_id and second_id:
        return first_id == second_id
    return protocol.read_text(first.GetName()) == protocol.read_text(second.GetName())


def clip_properties(clip):
    properties = clip.GetClipProperty()
    return properties if isinstance(properties, dict) else {}


def clip_name(clip, properties):
    return protocol.read_text(clip.GetName()) or protocol.read_text(properties.get("Clip Name"))


def json_safe(value):
    if value is None or isinstance(value, (bool, str, int)):
        return value
    if isinstance(value, float):
        return value if protocol.read_number(value) is not None else None
    if isinstance(value, dict):
        return dict((protocol.read_text(key) or str(key), json_safe(item)) for key, item in value.items())
    if isinstance(value, (list, tuple)):
        return [json_safe(item) for item in value]
    return str(value)


def is_title_clip(properties):
    kind = protocol.read_text(properties.get("Type")).lower()
    return not protocol.read_text(properties.get("File Path")) and "compound" not in kind and "timeline" not in kind


# --- Text+ compositions ----------------------------------------------------------------


def text_plus_tools(comp):
    """The Text+ tools of a title's composition, or a failure when it holds
    anything but Text+ and its output."""
    text_tools, others = [], []
    for tool in values_of(comp.GetToolList(False)):
        attrs = tool.GetAttrs() or {}
        if attrs.get("TOOLB_Visible") is False:
            continue  # hidden helpers, such as animation splines
        kind = attrs.get("TOOLS_RegID")
        if kind == "TextPlus":
            text_tools.append(tool)
        elif kind != "MediaOut":
            others.append(protocol.read_text(kind))
    if not text_tools or others:
        raise BackendFailure("not_text_plus", "不是單純 Text+")
    return text_tools


def strip_animation(tools):
    """Disconnects every animated input; True when none is left animated."""
    for tool in tools:
        for value in values_of(tool.GetInputList()):
            if value.GetConnectedOutput():
                value.ConnectTo()
    return not any(value.GetConnectedOutput() for tool in tools for value in values_of(tool.GetInputList()))


def title_comp(item):
    if not item.GetFusionCompCount():
        raise BackendFailure("not_text_plus", "不是單純 Text+")
    comp = item.GetFusionCompByIndex(1)
    if not comp:
        raise BackendFailure("not_text_plus", "不是單純 Text+")
    return comp


def make_style_only(item):
    tools = text_plus_tools(title_comp(item))
    if not strip_animation(tools):
        raise BackendFailure("animation_kept", "無法移除動畫")


def apply_style(item, comp_path):
    """Loads the card's saved composition onto a placed title."""
    if not item.ImportFusionComp(comp_path):
        raise BackendFailure("style_failed", "無法套用字卡樣式。")
    names = values_of(item.GetFusionCompNameList())
    if names:
        item.LoadFusionCompByName(names[-1])
        for name in names[:-1]:
            item.DeleteFusionCompByName(name)


# --- commands --------------------------------------------------------------------------


def command_ping(session, params):
    return {"probe_version": protocol.PROBE_VERSION, "pid": os.getpid()}


def command_get_context(session, params):
    resolve = session.resolve
    context = collections.OrderedDict()
    context["product"] = _quietly(resolve.GetProductName)
    context["version"] = _quietly(resolve.GetVersionString)
    context["page"] = _quietly(resolve.GetCurrentPage)
    project = session.project()
    context["project"] = _quietly(project.GetName)
    timeline = project.GetCurrentTimeline()
    context["timeline"] = _quietly(timeline.GetName) if timeline else None
    if timeline:
        fps, drop = timeline_frame_rate(timeline)
        context["timeline_fps"] = fps
        context["drop_frame"] = drop
        context["start_frame"] = _quietly(timeline.GetStartFrame)
        context["playhead_frame"] = _quietly(lambda: timecode_to_frames(timeline.GetCurrentTimecode(), fps, drop))
        context["video_track_count"] = _quietly(lambda: timeline.GetTrackCount("video"))
        context["audio_track_count"] = _quietly(lambda: timeline.GetTrackCount("audio"))
    return json_safe(context)


def command_get_selected_audio(session, params):
    clips = session.selected_clips()
    audio, errors = [], []
    for clip in clips:
        try:
            audio.append(audio_payload(clip))
        except BackendFailure as failure:
            errors.append(failure.message)
    return {"audio": audio, "errors": errors, "selected_count": len(clips)}


def audio_payload(clip):
    properties = clip_properties(clip)
    name = clip_name(clip, properties) or "未命名音效"
    file_path = protocol.read_text(properties.get("File Path"))
    if not has_audio(properties):
        raise BackendFailure("not_audio", "「%s」不是音訊素材。" % name)
    if not os.path.isfile(file_path):
        raise BackendFailure("file_not_found", "找不到「%s」的音訊檔案：%s" % (name, file_path))
    payload = collections.OrderedDict()
    payload["clip_uid"] = clip_unique_id(clip)
    payload["name"] = name
    payload["file_path"] = file_path
    fps = protocol.read_number(properties.get("FPS"))
    if fps:
        payload["fps"] = fps
    payload["clip_type"] = protocol.read_text(properties.get("Type"))
    marks = clip.GetMarkInOut() if has_method(clip, "GetMarkInOut") else None
    payload["mark_in_out"] = json_safe(marks) if isinstance(marks, dict) else {}
    payload["properties"] = json_safe(properties)
    return payload


def has_audio(properties):
    # The channel count decides when Resolve gives one; else the clip type does.
    channels = properties.get("Audio Ch")
    if protocol.counts_as_true(channels):
        try:
            return protocol.read_integer(channels) > 0
        except ValueError:
            pass
    return "audio" in protocol.read_text(properties.get("Type")).lower()


def command_export_selected_cards(session, params):
    output_dir = text_param(params, "output_dir")
    if not os.path.isabs(output_dir):
        raise BackendFailure("invalid_params", "輸出資料夾必須是完整路徑。")
    clips = session.selected_clips()
    cards, errors = [], []
    if clips:
        if not has_method(session.project(), "ExportCurrentFrameAsStill"):
            raise BackendFailure("unsupported_resolve", "這個 Resolve 版本無法匯出預覽圖，請更新到 19.1 以上。")
        os.makedirs(output_dir, exist_ok=True)
        names = ExportNames(output_dir, (".drt", ".png", ".comp"))
        longest = 0.0  # the slowest card so far tells whether one more fits
        with session.preserved_view(), session.working_in_own_bin():
            for index, clip in enumerate(clips):
                started = session.monotonic()
                if session.deadline is not None and started + longest > session.deadline:
                    errors.extend(out_of_time(clip) for clip in clips[index:])
                    break
                try:
                    cards.append(export_card(session, clip, names))
                except BackendFailure as failure:
                    errors.append(failure.message)
                longest = max(longest, session.monotonic() - started)
    return {"cards": cards, "errors": errors, "selected_count": len(clips)}


def out_of_time(clip):
    name = protocol.read_text(_quietly(clip.GetName)) or "未命名字卡"
    return "「%s」未加入：匯出時間已用完，請分批選取後再匯入。" % name


def export_card(session, clip, names):
    properties = clip_properties(clip)
    name = clip_name(clip, properties) or "未命名字卡"
    drt_path, still_path, comp_path = names.reserve(name)
    try:
        if not is_title_clip(properties):
            raise BackendFailure("not_text_plus", "不是單純 Text+")
        with scratch_timeline(session) as timeline:
            placed = session.place(timeline, clip, "video", 1, timeline.GetStartFrame())
            make_style_only(placed)
            if not placed.ExportFusionComp(comp_path, 1) or not os.path.isfile(comp_path):
                raise BackendFailure("export_failed", "無法匯出字卡樣式")
            resolve = session.resolve
            if not timeline.Export(drt_path, resolve.EXPORT_DRT, resolve.EXPORT_NONE) or not os.path.isfile(drt_path):
                raise BackendFailure("export_failed", "無法匯出 DRT 檔")
            session.move_playhead(timeline, placed.GetStart())
            if not session.project().ExportCurrentFrameAsStill(still_path) or not os.path.isfile(still_path):
                raise BackendFailure("export_failed", "無法匯出預覽圖")
    except BackendFailure as failure:
        for path in (drt_path, still_path, comp_path):
            _quietly(lambda: os.remove(path))  # no file of a card that is not imported stays behind
        raise BackendFailure(failure.error_code, "「%s」未加入：%s。" % (name, failure.message.rstrip("。")))
    card = collections.OrderedDict()
    card["name"] = name
    card["clip_uid"] = clip_unique_id(clip)
    card["drt_path"] = drt_path
    card["still_path"] = still_path
    card["comp_path"] = comp_path
    card["clip_type"] = protocol.read_text(properties.get("Type"))
    card["asset_kind"] = "text_plus"
    card["style_only"] = True
    card["animation_stripped"] = True
    return card


@contextlib.contextmanager
def scratch_timeline(session):
    """A new empty timeline in our bin, made current, deleted afterwards."""
    pool = session.media_pool()
    with session.working_in_own_bin():
        timeline = pool.CreateEmptyTimeline(SCRATCH_TIMELINE_PREFIX + uuid.uuid4().hex[:8])
        if not timeline:
            raise BackendFailure("export_failed", "無法建立暫存時間軸")
        try:
            if not session.project().SetCurrentTimeline(timeline):
                raise BackendFailure("export_failed", "無法切換到暫存時間軸")
            yield timeline
        finally:
            _quietly(lambda: pool.DeleteTimelines([timeline]))


def command_insert_text_plus(session, params):
    drt_path = optional_file(text_param(params, "drt_path", required=False))
    clip_uid = text_param(params, "clip_uid", required=False)
    carrier_path = optional_file(text_param(params, "carrier_drb_path", required=False))
    track = track_param(params)
    timeline = session.timeline()
    with session.preserved_view():
        frame = session.playhead_frame(timeline)
        session.ensure_tracks(timeline, "video", track)
        comp_path = os.path.splitext(drt_path)[0] + ".comp" if drt_path else ""
        original = session.clip_by_uid(clip_uid)
        carrier = original if original and is_title_clip(clip_properties(original)) else None
        carrier = carrier or title_to_carry(session, carrier_path, drt_path)
        if not carrier:
            raise BackendFailure("no_carrier", "找不到可放置的 Text+：原始字卡已不在 Media Pool，Text+ carrier 與 DRT 檔也無法匯入。")
        if not session.project().SetCurrentTimeline(timeline):
            raise BackendFailure("no_timeline", "無法切回目前的時間線，字卡沒有插入。")
        placed = session.place(timeline, carrier, "video", track, frame)
        try:
            if os.path.isfile(comp_path):
                apply_style(placed, comp_path)
            elif carrier is original:
                make_style_only(placed)
            else:
                raise BackendFailure("style_failed", "找不到字卡樣式檔：%s" % quoted(comp_path))
        except Exception:
            session.remove_placed(timeline, placed)
            raise
        return {"inserted_count": 1, "record_frame": placed.GetStart()}


def title_to_carry(session, carrier_path, drt_path):
    """A Text+ clip to place when the card's own clip is gone: one that an
    earlier insert brought in (the carrier's, else the one of this card's DRT),
    else the carrier imported, else the card's DRT imported."""
    found = carrier_title(session) or drt_title(session, drt_path)
    return found or import_carrier(session, carrier_path) or import_drt_title(session, drt_path)


def first_title(folder):
    for clip in all_clips(folder):
        if is_title_clip(clip_properties(clip)):
            return clip
    return None


def carrier_title(session):
    """The Text+ of an imported carrier bin: the bins inside our bin are the
    carrier's (everything else goes straight into our bin)."""
    own = session.own_bin()
    for folder in values_of(own.GetSubFolderList()) if own else []:
        title = first_title(folder)
        if title:
            return title
    return None


def file_key(path):
    info = os.stat(path)
    return (os.path.normcase(os.path.abspath(path)), info.st_size, info.st_mtime_ns)


def folder_key(folder):
    return unique_id(folder) or protocol.read_text(folder.GetName())


def import_carrier(session, carrier_path):
    """The Text+ of the carrier bin, imported into our bin.  ImportFolderFromFile
    names no bin it made: the bins that are new afterwards are the carrier's.
    A file that brings no title is not tried again by this worker."""
    pool = session.media_pool()
    if not carrier_path or not has_method(pool, "ImportFolderFromFile"):
        return None
    key = file_key(carrier_path)
    if key in session.refused_carriers:
        return None
    with session.working_in_own_bin() as own:
        before = set(folder_key(folder) for folder in values_of(own.GetSubFolderList()))
        title = None
        if pool.ImportFolderFromFile(carrier_path):
            for folder in values_of(own.GetSubFolderList()):
                if folder_key(folder) not in before:
                    title = title or first_title(folder)
    if not title:
        session.refused_carriers.add(key)
    return title


def drt_mark(drt_path):
    return DRT_TITLE_MARK + os.path.normcase(os.path.abspath(drt_path))


def drt_title(session, drt_path):
    """The title clip that an earlier insert brought in from this DRT file."""
    own = session.own_bin()
    if not drt_path or not own:
        return None
    for clip in values_of(own.GetClipList()):
        if protocol.read_text(_quietly(lambda: clip.GetMetadata("Comments"))) == drt_mark(drt_path):
            if is_title_clip(clip_properties(clip)):
                return clip
    return None


def import_drt_title(session, drt_path):
    """The Text+ clip that importing the card's DRT adds to our bin, marked so
    that later inserts of the card find it; the imported timeline itself is
    deleted again."""
    if not drt_path:
        return None
    pool = session.media_pool()
    with session.working_in_own_bin() as own:
        before = set(clip_unique_id(clip) for clip in values_of(own.GetClipList()))
        timeline = pool.ImportTimelineFromFile(drt_path)
        if not timeline:
            return None
        own_item = timeline.GetMediaPoolItem() if has_method(timeline, "GetMediaPoolItem") else None
        skip = before | set([clip_unique_id(own_item)] if own_item else [])
        _quietly(lambda: pool.DeleteTimelines([timeline]))
        for clip in values_of(own.GetClipList()):
            if clip_unique_id(clip) not in skip and is_title_clip(clip_properties(clip)):
                if not _quietly(lambda: clip.SetMetadata("Comments", drt_mark(drt_path))):
                    warn("could not mark the title imported from a card's DRT file")
                return clip
    return None


def command_insert_audio(session, params):
    file_path = existing_file_param(params, "file_path", "找不到要插入的音訊檔案：")
    track = track_param(params)
    volume = protocol.read_number(params.get("volume_db")) if params.get("volume_db") is not None else 0.0
    if volume is None or abs(volume) > 1e-9:
        raise BackendFailure("unsupported_volume", "Resolve 腳本無法調整片段音量，volume_db 必須是 0.0。")
    frame = None
    if params.get("record_frame") is not None:
        try:
            frame = protocol.read_integer(params.get("record_frame"))
        except ValueError:
            frame = -1
        if not 0 <= frame <= MAX_RECORD_FRAME:
            raise BackendFailure("invalid_params", "record_frame 必須是介於 0 到 %d 的整數。" % MAX_RECORD_FRAME)
    timeline = session.timeline()
    with session.preserved_view():
        if frame is None:
            frame = session.playhead_frame(timeline)
        session.ensure_tracks(timeline, "audio", track)
        clip = audio_pool_clip(session, file_path)
        placed = session.place(timeline, clip, "audio", track, frame)
        return {"inserted_count": 1, "record_frame": placed.GetStart()}


def audio_pool_clip(session, file_path):
    """The clip of file_path in our bin, imported the first time."""
    holder = session.own_bin()
    for clip in values_of(holder.GetClipList()) if holder else []:
        if same_file_path(protocol.read_text(clip_properties(clip).get("File Path")), file_path):
            return clip
    with session.working_in_own_bin():
        imported = values_of(session.media_pool().ImportMedia([file_path]))
    if not imported:
        raise BackendFailure("import_failed", "Resolve 無法匯入音訊檔案：" + quoted(file_path))
    return imported[0]


COMMANDS = {
    "ping": command_ping,
    "get_context": command_get_context,
    "export_selected_cards": command_export_selected_cards,
    "get_selected_audio": command_get_selected_audio,
    "insert_text_plus": command_insert_text_plus,
    "insert_audio": command_insert_audio,
}


def run_command(session, command, params):
    """The result fields of one command; raises BackendFailure."""
    handler = COMMANDS.get(command)
    if handler is None:
        raise BackendFailure("unsupported_command", "Resolve backend 不支援這個命令：" + quoted(command))
    return handler(session, params)


# --- the worker loop ---------------------------------------------------------------------


def usable_request_id(value):
    """A request id the worker can answer and remember: a text of 1 to 128
    printable characters that UTF-8 can write (JSON lets a request hold a lone
    surrogate, which no result or answered-ids file could hold)."""
    return (isinstance(value, str) and 0 < len(value) <= MAX_REQUEST_ID_LENGTH
            and not any(ord(ch) < 32 or ord(ch) == 127 or 0xD800 <= ord(ch) <= 0xDFFF for ch in value))


class AnsweredIds(object):
    """The request ids already taken, kept on disk so that a worker started
    after a restart of Resolve does not run the last request again.  A file
    that cannot be read, or a name that holds no regular file, is started
    afresh."""

    def __init__(self, path):
        self.path = path
        self.order = collections.deque()
        self.known = set()
        try:
            stored = protocol.read_document(path).get("request_ids")
        except FileNotFoundError:
            stored = []
        except Exception as error:
            warn("the answered request ids cannot be read, starting afresh: %s" % quoted(error))
            stored = []
        for request_id in stored if isinstance(stored, list) else []:
            if usable_request_id(request_id):
                self._remember(request_id)

    def __contains__(self, request_id):
        return request_id in self.known

    def add(self, request_id):
        self._remember(request_id)
        try:
            protocol.write_document(self.path, {"request_ids": list(self.order)})
        except OSError as error:
            warn("cannot keep the answered request ids: %s" % error)

    def _remember(self, request_id):
        if not request_id or request_id in self.known:
            return
        self.order.append(request_id)
        self.known.add(request_id)
        while len(self.order) > ANSWERED_ID_MEMORY:
            self.known.discard(self.order.popleft())


class Request(object):
    """One look at the command file: its document, or what could be made out
    of a file that cannot be read (its id and command, and why)."""

    def __init__(self, document, problem=""):
        self.document = document
        self.problem = problem

    @classmethod
    def unreadable(cls, data, problem):
        return cls(protocol.salvaged_envelope(data), problem)


# The files the worker writes whole, each through temporary files of its own.
WRITTEN_FILE_NAMES = (protocol.STATE_FILE_NAME, protocol.RESULT_FILE_NAME, protocol.ANSWERED_FILE_NAME)


class Worker(object):
    def __init__(self, resolve, folder=None, clock=time.time, monotonic=time.monotonic):
        self.session = Session(resolve, monotonic)
        self.folder = folder or protocol.state_dir()
        self.clock = clock
        self.monotonic = monotonic
        self.state_path = os.path.join(self.folder, protocol.STATE_FILE_NAME)
        self.command_path = os.path.join(self.folder, protocol.COMMAND_FILE_NAME)
        self.result_path = os.path.join(self.folder, protocol.RESULT_FILE_NAME)
        self.answered = None
        self.started_at = clock()
        self.written_state = None
        self.command_key = None
        self.next_readiness_at = 0.0
        self.unreachable_since = None
        self.last_warning = None

    def start(self):
        protocol.ensure_state_dir(self.folder)
        protocol.remove_leftover_temporaries(self.folder, WRITTEN_FILE_NAMES)
        self.answered = AnsweredIds(os.path.join(self.folder, protocol.ANSWERED_FILE_NAME))
        self.check_readiness()

    def run(self, should_stop=lambda: False, sleep=time.sleep):
        try:
            self.start()
            while not should_stop() and not self.resolve_lost():
                try:
                    self.step()
                except Exception:
                    self.warn_once(traceback.format_exc())  # one bad pass does not end the worker
                sleep(COMMAND_POLL_SECONDS)
        finally:
            self.write_state(protocol.not_ready_state(TEXT_STOPPED, "stopped", self._identity()))

    def warn_once(self, text):
        # A fault that stays would otherwise print the same text every pass.
        if text != self.last_warning:
            warn(text)
        self.last_warning = text

    def step(self):
        if self.monotonic() >= self.next_readiness_at:
            self.check_readiness()
        request = self.take_request()
        if request is not None:
            self.handle(request)

    def resolve_lost(self):
        since = self.unreachable_since
        return since is not None and self.monotonic() - since >= RESOLVE_LOST_EXIT_SECONDS

    def check_readiness(self):
        self.next_readiness_at = self.monotonic() + READINESS_CHECK_SECONDS
        try:
            ok, error, code = self.session.readiness()
            self.unreachable_since = None
        except Exception:
            ok, error, code = False, TEXT_UNREACHABLE, "resolve_unreachable"
            if self.unreachable_since is None:
                self.unreachable_since = self.monotonic()
        if ok:
            self.write_state(protocol.ready_state(self._identity()))
        else:
            self.write_state(protocol.not_ready_state(error, code, self._identity()))

    def _identity(self):
        return {"pid": os.getpid(), "started_at": self.started_at}

    def write_state(self, state):
        # Rewritten only on a change: each rewrite can collide with the
        # program's read of the file on Windows.
        if state == self.written_state:
            return
        try:
            protocol.write_document(self.state_path, state)
            self.written_state = state
        except OSError as error:
            warn("cannot write the state file: %s" % error)  # tried again at the next check

    def take_request(self):
        """The command file as a Request when it changed since the last look,
        else None.  Each version of the file is looked at once, whatever it
        holds; only a file that is being replaced is read again.  Anything but
        a regular file there (a link, a FIFO, a folder) is never opened."""
        try:
            info = os.lstat(self.command_path)
        except OSError:
            return None
        key = (info.st_ino, info.st_mtime_ns, info.st_size)
        if key == self.command_key:
            return None
        if not stat.S_ISREG(info.st_mode):
            self.command_key = key
            return None
        try:
            data = protocol.read_document_bytes(self.command_path)
        except OSError:
            return None  # being replaced; look again on the next pass
        self.command_key = key
        try:
            return Request(protocol.parse_document(data))
        except ValueError as error:
            return Request.unreadable(data, quoted(error))

    def handle(self, request):
        document = request.document
        request_id = document.get("request_id")
        if not usable_request_id(request_id) or request_id in self.answered:
            return
        # Remembered before it runs: a request is never run twice, not even
        # after a crash in the middle of it.  A stale one, written long ago or
        # dated far ahead, is never run at all.
        self.answered.add(request_id)
        created_at = protocol.read_number(document.get("created_at"))
        age = self.clock() - created_at if created_at is not None else 0.0
        if abs(age) > protocol.STALE_REQUEST_SECONDS:
            return
        self.session.deadline = self.monotonic() + COMMAND_BUDGET_SECONDS - max(0.0, age)
        self.write_result(self.answer(request, created_at))

    def answer(self, request, created_at):
        document = request.document
        request_id, command = document["request_id"], document.get("command")
        params = document.get("params")
        try:
            if request.problem:
                raise BackendFailure("invalid_request", "Resolve backend 無法讀取命令檔：" + request.problem)
            if document.get("schema") != protocol.SCHEMA:
                raise BackendFailure("unsupported_schema", "Nimbrel Free 與 Resolve backend 的版本不一致，請重新開啟 Resolve。")
            if created_at is None or not isinstance(command, str) or not isinstance(params, (dict, type(None))):
                raise BackendFailure("invalid_request", "Resolve backend 收到格式不正確的命令。")
            fields = run_command(self.session, command, params or {})
            return protocol.success_result(request_id, command, fields)
        except BackendFailure as failure:
            return protocol.failure_result(request_id, command, failure.message, failure.error_code)
        except Exception as error:
            message = "Resolve backend 執行時發生錯誤：%s: %s" % (type(error).__name__, quoted(error))
            return protocol.failure_result(request_id, command, message, "internal_error", traceback.format_exc())

    def write_result(self, result):
        try:
            try:
                protocol.write_document(self.result_path, result)
            except (TypeError, ValueError) as error:
                # A value that JSON cannot hold: answer with the failure, so the
                # client does not wait for its time-out.
                message = "Resolve backend 無法寫出回傳資料：%s" % quoted(error)
                protocol.write_document(self.result_path, protocol.failure_result(
                    result.get("request_id"), result.get("command"), message, "internal_error", traceback.format_exc()))
        except OSError as error:
            warn("cannot write the result file: %s" % error)


def warn(text):
    sys.stderr.write("Nimbrel Free backend: %s\n" % text)


# --- process entry -------------------------------------------------------------------------


def acquire_single_instance_lock(folder):
    """An open, exclusively locked file descriptor while this is the only
    worker of the user, else None.  The system lets go of it when the process
    ends."""
    descriptor = _open_lock_file(os.path.join(folder, protocol.LOCK_FILE_NAME))
    try:
        if protocol.IS_WINDOWS:
            import msvcrt

            os.lseek(descriptor, 0, os.SEEK_SET)
            msvcrt.locking(descriptor, msvcrt.LK_NBLCK, 1)
        else:
            import fcntl

            fcntl.flock(descriptor, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError as error:
        os.close(descriptor)
        if error.errno in (errno.EACCES, errno.EAGAIN, errno.EDEADLK) or protocol.IS_WINDOWS:
            return None
        raise
    return descriptor


def _open_lock_file(path):
    """The lock file, made when missing.  A link or a FIFO in its place is
    removed (never followed) and a file of our own takes its place."""
    flags = os.O_RDWR | os.O_CREAT
    try:
        return protocol.open_regular_file(path, flags)
    except protocol.NotRegularFile:
        os.remove(path)
        return protocol.open_regular_file(path, flags)


def _stop_on_terminate():
    def stop(signum, frame):
        raise SystemExit(0)

    try:
        signal.signal(signal.SIGTERM, stop)
    except (ValueError, AttributeError, OSError):
        pass  # not the main thread, or no such signal here


def main(namespace):
    """Runs the worker until Resolve goes away; returns an exit status.  A
    bridge folder that cannot be used is reported on the standard error
    stream, which Resolve shows in its Console."""
    folder = protocol.state_dir()
    try:
        protocol.ensure_state_dir(folder)
        lock = acquire_single_instance_lock(folder)
    except OSError as error:
        warn("cannot use the bridge folder, the worker does not start: %s" % error)
        return 1
    if lock is None:
        return 0  # a worker of this user is already running
    try:
        resolve = find_resolve(namespace)
        if resolve is None:
            state = protocol.not_ready_state(TEXT_NO_SCRIPTING, "resolve_unavailable", {"pid": os.getpid()})
            protocol.write_document(os.path.join(folder, protocol.STATE_FILE_NAME), state)
            return 1
        _stop_on_terminate()
        Worker(resolve, folder).run()
        return 0
    finally:
        os.close(lock)
