#!/usr/bin/env python3
"""Drives the real `orvalis` executable headless through damaged and unwritable settings and data folders.

    orvalis_settings_e2e.py EXECUTABLE --case settings-copy
    orvalis_settings_e2e.py EXECUTABLE --case read-only-folders

settings-copy: a main settings file that is empty, random or deleted beside
a good copy (or, with the copy damaged too, a good backup): the start takes
the user's settings from that file, asks nothing, and its saves put them
back into both the main file and the copy.

read-only-folders: a settings folder the program may not write, on a
read-only file system, and a data root that is a file or may not be
written: each start ends non-zero with a message that names the folder on
the host and why, and leaves the files as they were.

Tests run as root here, and root passes over a folder's mode: the program
then runs in a user namespace of its own (`unshare --user`), where it keeps
its owner but not that right, as a user who is not root.  The read-only file
system is a read-only bind mount in a mount namespace of the program's own.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orvalis_e2e import (EXIT_TIMEOUT, HEADLESS, STAGE_READY, STAGE_TIMEOUT, Log, Program,  # noqa: E402
                         accepted_settings, check, make_root, read_bytes, settings_file, standalone_main,
                         stop_cleanly, tail)

# A key the user changed, which a start from defaults would lose.
USER_KEY, USER_VALUE = "MapLanguage", "1031"


def settings_lines(settings):
    return "".join(f"{key} = {value}\r\n" for key, value in settings.items()).encode("utf-8")


def write_bytes(path, data):
    with open(path, "wb") as out:
        out.write(data)


def holds(data, key, value):
    return f"{key} = {value}\r\n".encode("utf-8") in data


def unprivileged_prefix():
    """What runs the program without root's right to pass over a folder's mode."""
    if os.geteuid() != 0:
        return ()
    check(shutil.which("unshare") is not None, "unshare is missing (util-linux)")
    return ("unshare", "--user")


def read_only_mount_prefix(folder):
    """What runs the program with folder bind-mounted read-only; None when this machine allows no such
    namespace."""
    if shutil.which("unshare") is None:
        return None
    prefix = ("unshare", "--user", "--map-root-user", "--mount", "sh", "-c",
              'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && exec "$@"', folder)
    probe = subprocess.run([*prefix, "true"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=30)
    return prefix if probe.returncode == 0 else None


def case_settings_copy(executable):
    """The user's settings come back from the copy, else the backup, and are saved to both files again."""
    stored = accepted_settings()
    stored[USER_KEY] = USER_VALUE
    good = settings_lines(stored)
    random = os.urandom(4096)
    cases = [
        # what, main file (None: none), copy, backup, the file the settings come from
        ("an empty main file", b"", good + b"    ", None, "settingscopy.008.ini"),
        ("a main file of random bytes", random, good, None, "settingscopy.008.ini"),
        ("a deleted main file", None, good, None, "settingscopy.008.ini"),
        ("random bytes in the main file and the copy", random, os.urandom(512), good, "settings.008.bck"),
    ]
    for what, main, copy, backup, source in cases:
        print(f"--- {what}")
        root = make_root({})
        folder = os.path.dirname(settings_file(root))
        if main is None:
            os.remove(settings_file(root))
        else:
            write_bytes(settings_file(root), main)
        write_bytes(os.path.join(folder, "settingscopy.008.ini"), copy)
        if backup is not None:
            write_bytes(os.path.join(folder, "settings.008.bck"), backup)
        try:
            log = Log(root)
            program = Program(executable, root, "recovered", environment=HEADLESS)
            try:
                print(log.wait_for(r"settings: the settings file .* the settings were taken from " +
                                   re.escape(os.path.join(folder, source)) + "$", program))
                log.wait_for_stage(STAGE_READY, program)
                stop_cleanly(program)
            finally:
                program.stop()
            said = program.stderr()
            check("agreement" not in said, f"{what}: the start asked for the agreement again:\n{tail(said, 20)}")
            for name in ("settings.008.ini", "settingscopy.008.ini"):
                data = read_bytes(os.path.join(folder, name))
                for key, value in stored.items():
                    check(holds(data, key, value), f"{what}: {name} lost {key} = {value}:\n{data[:2000]!r}")
        finally:
            shutil.rmtree(root, ignore_errors=True)


def expect_refusal(program, what, expected, code=None):
    said = ""
    try:
        ended = program.wait_exit(EXIT_TIMEOUT + STAGE_TIMEOUT)
        said = program.stderr()
        check(ended != 0 if code is None else ended == code,
              f"{what}: ended with code {ended}\n{tail(said, 40)}")
        check(expected in said, f"{what}: standard error does not say {expected!r}:\n{tail(said, 40)}")
        check("errorcode" not in said and "\\Settings\\" not in said and "\\Program" not in said,
              f"{what}: standard error speaks of inner paths or bare error codes:\n{tail(said, 40)}")
        program.check_no_leak()
    finally:
        program.stop()
    print(next(line for line in said.splitlines() if expected in line))
    return said


def case_read_only_folders(executable):
    """Each folder that cannot be written is named on the host with the reason; nothing is written over."""
    base = tempfile.mkdtemp(prefix="orvalis-e2e-folders-")
    try:
        read_only_settings_folders(executable, base)
        read_only_data_roots(executable, base)
    finally:
        shutil.rmtree(base, ignore_errors=True)


def read_only_settings_folders(executable, probe_folder):
    """The settings folder, by its mode and then on a read-only file system."""
    settings = accepted_settings()
    settings[USER_KEY] = USER_VALUE
    variants = [("a settings folder of mode 0555", "access is denied")]
    if read_only_mount_prefix(probe_folder) is None:
        print("no mount namespace here: the read-only file system is not tried")
    else:
        variants.append(("a read-only file system", "the file system is read-only"))
    for what, reason in variants:
        print(f"--- {what}")
        root = make_root(settings)
        folder = os.path.dirname(settings_file(root))
        before = {name: read_bytes(os.path.join(folder, name)) for name in os.listdir(folder)}
        if reason == "access is denied":
            prefix = unprivileged_prefix()
            os.chmod(folder, 0o555)
        else:
            prefix = read_only_mount_prefix(folder)
        try:
            try:
                program = Program(executable, root, "unwritable", environment=HEADLESS, prefix=prefix)
                expect_refusal(program, what, f'The settings cannot be saved in the folder "{folder}": {reason}.')
            finally:
                os.chmod(folder, 0o755)
            after = {name: read_bytes(os.path.join(folder, name)) for name in os.listdir(folder)}
            check(after == before, f"{what}: the settings folder changed: {sorted(before)} -> {sorted(after)}")
        finally:
            shutil.rmtree(root, ignore_errors=True)


def read_only_data_roots(executable, base):
    """A data root that is a file, and one the user may not write."""
    # Named with the reason, and no hint to set the ORVALIS_ROOT that names it.
    print("--- a file as the data root")
    file_root = os.path.join(base, "root-file")
    write_bytes(file_root, b"not a folder")
    program = Program(executable, base, "file-root", environment={**HEADLESS, "ORVALIS_ROOT": file_root})
    said = expect_refusal(program, "a file as the data root",
                          f"cannot create the folder {file_root}: a file that is no folder stands in its place", 1)
    check("ORVALIS_ROOT" not in said, f"the start hints at the ORVALIS_ROOT already given:\n{tail(said, 20)}")
    check(read_bytes(file_root) == b"not a folder", "the file named as the data root was changed")

    # Its Program folder cannot be made.
    print("--- a data root of mode 0555")
    locked = os.path.join(base, "locked-root")
    os.makedirs(locked)
    os.chmod(locked, 0o555)
    try:
        program = Program(executable, base, "locked-root", environment={**HEADLESS, "ORVALIS_ROOT": locked},
                          prefix=unprivileged_prefix())
        expect_refusal(program, "a data root of mode 0555",
                       f"cannot create the folder {locked}/Program: {os.strerror(13)}", 1)
    finally:
        os.chmod(locked, 0o755)
    check(os.listdir(locked) == [], f"files appeared in the locked data root: {os.listdir(locked)}")


CASES = {"settings-copy": case_settings_copy, "read-only-folders": case_read_only_folders}


if __name__ == "__main__":
    sys.exit(standalone_main(__doc__, CASES, shots=False, needs_display=False))
