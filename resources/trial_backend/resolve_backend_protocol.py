# -*- coding: utf-8 -*-
"""The file protocol between Nimbrel Free and its worker inside Resolve.

The program writes one request into the command file; the worker answers in the
result file and keeps the state file up to date.  All three are JSON objects in
one shared folder.  This module holds the names both sides agree on, the value
reading rules, and the whole-file read and write of the documents.

Python 3.6 compatible, standard library only: it runs in the Python that
Resolve finds on the user's machine.
"""

import errno
import json
import math
import os
import re
import stat
import sys
import tempfile
import time

SCHEMA = "Tessora.resolve.backend.v1"
PROBE_VERSION = 22
SUPPORTED_COMMANDS = (
    "ping",
    "get_context",
    "export_selected_cards",
    "get_selected_audio",
    "insert_text_plus",
    "insert_audio",
)

STATE_FILE_NAME = "free_backend_probe_state.json"
COMMAND_FILE_NAME = "free_backend_probe_command.json"
RESULT_FILE_NAME = "free_backend_probe_result.json"
# Worker-only files beside the three protocol files.
ANSWERED_FILE_NAME = "free_backend_probe_answered.json"
LOCK_FILE_NAME = "free_backend_probe.lock"

# A request older than this (the program waits 30 s for a result) is left over
# from an earlier run and is never executed; one dated further ahead than this
# was not written by a program waiting now, and is never executed either.
STALE_REQUEST_SECONDS = 35.0

# Documents nested deeper than this, or larger than this, are invalid data: no
# document of the protocol comes near either, and a reader must not run out of
# stack or memory on a hostile file.
MAX_NESTING = 256
MAX_DOCUMENT_BYTES = 16 * 1024 * 1024

# os.replace on Windows fails while another process has the target open; the
# program only keeps its files open for a moment.
REPLACE_RETRY_SECONDS = 2.0
REPLACE_RETRY_PAUSE_SECONDS = 0.05

IS_WINDOWS = sys.platform.startswith("win")
IS_MACOS = sys.platform == "darwin"

# Files that exist already are opened without waiting for a writer (a FIFO
# would hold the open for good) and without following a last link.  Windows
# has neither flag; there a link is refused before the open (a FIFO cannot lie
# in a folder there).
_NO_FOLLOW = getattr(os, "O_NOFOLLOW", 0)
_OPEN_FLAGS = _NO_FOLLOW | getattr(os, "O_NONBLOCK", 0) | getattr(os, "O_BINARY", 0)
# Temporary files are named <file>.<random>.tmp beside their file.
TEMPORARY_SUFFIX = ".tmp"


def state_dir():
    """The shared folder: the same rule as the program's bridge.

    Without LOCALAPPDATA and TEMP, Linux uses ~/.local/share: a folder relative to
    the working folder would differ between Resolve and the program.
    """
    if IS_MACOS:
        return os.path.join(os.path.expanduser("~"), "Library", "Application Support", "Tessora Free", "resolve_bridge")
    base = os.environ.get("LOCALAPPDATA") or os.environ.get("TEMP")
    if not base:
        base = "." if IS_WINDOWS else os.path.join(os.path.expanduser("~"), ".local", "share")
    return os.path.join(base, "Tessora")


class FolderNotOwned(OSError):
    """A bridge folder that belongs to another user: what lies in it could be
    read, planted or replaced by that user, so nothing is read or written there."""


def ensure_state_dir(folder):
    """Makes the bridge folder when it is missing, readable by this user only
    on POSIX, and refuses one that another user owns (the folder, or a link
    standing for it) with FolderNotOwned."""
    os.makedirs(folder, 0o700, exist_ok=True)
    if not hasattr(os, "geteuid"):
        return
    user = os.geteuid()
    for owner in (os.lstat(folder).st_uid, os.stat(folder).st_uid):
        if owner != user:
            raise FolderNotOwned(errno.EPERM, "the bridge folder belongs to another user (uid %d, this user is uid %d);"
                                 " the Nimbrel Free worker does not use it" % (owner, user), folder)


class NotRegularFile(OSError):
    """A name that holds a link, a FIFO, a folder or a device where a regular
    file was expected; callers treat it as a missing file."""


def open_regular_file(path, flags=os.O_RDONLY, mode=0o600):
    """A descriptor of the regular file at path, opened with flags, without
    blocking and without following a last link; NotRegularFile when anything
    else lies there."""
    if not _NO_FOLLOW and os.path.islink(path):
        raise NotRegularFile(errno.ELOOP, "a link, not a regular file", path)
    try:
        descriptor = os.open(path, flags | _OPEN_FLAGS, mode)
    except OSError as error:
        if error.errno == errno.ELOOP:
            raise NotRegularFile(errno.ELOOP, "a link, not a regular file", path)
        raise
    if not stat.S_ISREG(os.fstat(descriptor).st_mode):
        os.close(descriptor)
        raise NotRegularFile(errno.EINVAL, "not a regular file", path)
    return descriptor


# --- reading rules for received values -------------------------------------


def counts_as_true(value):
    """Every value but absent/None, False, zero, "", [] and {} counts as true."""
    if value is None or value is False:
        return False
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return value != 0
    if isinstance(value, (str, list, dict)):
        return len(value) > 0
    return True


def read_text(value):
    """A text unchanged; an empty value gives ""; anything else its JSON form."""
    if isinstance(value, str):
        return value
    if not counts_as_true(value):
        return ""
    if value is True:
        return "true"
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


def read_integer(value):
    """An integer, a float truncated toward zero, or a text holding a decimal
    integer; an empty value gives 0.  Anything else raises ValueError."""
    if not counts_as_true(value):
        return 0
    if value is True:
        raise ValueError("not an integer: true")
    if isinstance(value, int):
        return value
    if isinstance(value, float):
        if not math.isfinite(value):
            raise ValueError("not a finite number")
        return int(value)
    if isinstance(value, str):
        text = value.strip()
        digits = text[1:] if text[:1] in "+-" else text
        if _ascii_digits(digits):
            return int(text)
    raise ValueError("not an integer: %r" % (value,))


def _ascii_digits(text):
    return bool(text) and all("0" <= ch <= "9" for ch in text)


def read_number(value):
    """A finite number from a number or a decimal text, else None."""
    if isinstance(value, bool) or value is None:
        return None
    try:
        number = float(value if not isinstance(value, str) else value.strip())
    except (TypeError, ValueError, OverflowError):  # an integer of 400 digits is no float
        return None
    return number if math.isfinite(number) else None


# --- documents --------------------------------------------------------------


def read_document(path):
    """The JSON object in a file (a UTF-8 byte-order mark is accepted).
    Raises OSError when the file cannot be read and ValueError when it holds
    no JSON object."""
    return parse_document(read_document_bytes(path))


def read_document_bytes(path):
    """The bytes of a document file, one more than any document may have at
    most (parse_document refuses that many).  A name that holds no regular
    file raises NotRegularFile."""
    with os.fdopen(open_regular_file(path), "rb") as handle:
        return handle.read(MAX_DOCUMENT_BYTES + 1)


def parse_document(data):
    """The JSON object in the bytes of a document; ValueError when they are
    too many, not UTF-8, nested deeper than MAX_NESTING or no JSON object."""
    if len(data) > MAX_DOCUMENT_BYTES:
        raise ValueError("larger than %d bytes" % MAX_DOCUMENT_BYTES)
    text = data.decode("utf-8-sig")
    _check_nesting(text)
    document = json.loads(text)
    if not isinstance(document, dict):
        raise ValueError("not a JSON object")
    return document


# A text, or a bracket.  The closing quote of a text is optional: a text left
# open runs to the end of the data, so that no text is scanned from every one of
# its quotes again (an open text of escaped quotes would take hours).
_JSON_TOKEN = re.compile(r'"[^"\\]*(?:\\.[^"\\]*)*"?|[\[\]{}]', re.DOTALL)


def _check_nesting(text):
    """Refuses nesting deeper than MAX_NESTING before the parser recurses."""
    depth = 0
    for match in _JSON_TOKEN.finditer(text):
        if match.group()[0] == '"':
            continue
        if match.group() in "[{":
            depth += 1
            if depth > MAX_NESTING:
                raise ValueError("nested deeper than %d levels" % MAX_NESTING)
        else:
            depth -= 1


_ENVELOPE_TEXT = re.compile(r'"(request_id|command)"\s*:\s*"([^"\\\x00-\x1f]*)"')


def salvaged_envelope(data):
    """The request_id and command that can be made out of a request that
    cannot be read as a whole (truncated, not UTF-8, nested too deep), so that
    it can still be answered; {} when there are none."""
    text = data[:MAX_DOCUMENT_BYTES].decode("utf-8", "replace")
    envelope = {}
    for match in _ENVELOPE_TEXT.finditer(text):
        envelope.setdefault(match.group(1), match.group(2))
    return envelope


def document_bytes(document):
    text = json.dumps(document, ensure_ascii=False, indent=2, allow_nan=False)
    return text.encode("utf-8")


def write_document(path, document):
    """Writes the whole document to a new temporary file beside path, flushes
    it to disk and moves it onto path in one rename, so a reader sees the old
    file or the new one, never a part.  The temporary file is made new under a
    random name, so a link or a FIFO planted at a name it might take is never
    opened; a failed write removes it again.  The folder is made with
    ensure_state_dir when it is missing."""
    data = document_bytes(document)
    folder, name = os.path.split(path)
    if folder:
        ensure_state_dir(folder)
    descriptor, temporary = tempfile.mkstemp(prefix=name + ".", suffix=TEMPORARY_SUFFIX, dir=folder or os.curdir)
    try:
        with os.fdopen(descriptor, "wb") as handle:
            handle.write(data)
            handle.flush()
            os.fsync(handle.fileno())
        _replace_with_retry(temporary, path)
    except BaseException:
        _remove_quietly(temporary)
        raise


def remove_leftover_temporaries(folder, names):
    """Removes the temporary files of these files that writes killed before
    their rename left in folder.  Only for the one writer of the files."""
    for entry in os.listdir(folder):
        if entry.endswith(TEMPORARY_SUFFIX) and any(entry.startswith(name + ".") for name in names):
            _remove_quietly(os.path.join(folder, entry))


def _remove_quietly(path):
    try:
        os.remove(path)
    except OSError:
        pass


def _replace_with_retry(source, target):
    deadline = time.monotonic() + REPLACE_RETRY_SECONDS
    while True:
        try:
            os.replace(source, target)
            return
        except PermissionError:
            if not IS_WINDOWS or time.monotonic() >= deadline:
                raise
            time.sleep(REPLACE_RETRY_PAUSE_SECONDS)


def ready_state(extra=None):
    state = {
        "ok": True,
        "schema": SCHEMA,
        "probe_version": PROBE_VERSION,
        "supported_commands": list(SUPPORTED_COMMANDS),
        "command_file": COMMAND_FILE_NAME,
        "result_file": RESULT_FILE_NAME,
    }
    state.update(extra or {})
    return state


def not_ready_state(error, error_code, extra=None):
    state = {
        "ok": False,
        "error": error,
        "error_code": error_code,
        "schema": SCHEMA,
        "probe_version": PROBE_VERSION,
    }
    state.update(extra or {})
    return state


def success_result(request_id, command, fields=None):
    result = {"request_id": request_id, "command": command, "ok": True}
    result.update(fields or {})
    return result


def failure_result(request_id, command, error, error_code, trace=""):
    return {
        "request_id": request_id,
        "command": command,
        "ok": False,
        "error": error,
        "error_code": error_code,
        "traceback": trace,
    }
