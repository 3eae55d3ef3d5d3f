#!/usr/bin/python3
"""Replays an NMEA log to a gpsd of its own on a local port, a sentence every
--delay seconds, over and over (--once: a single time), as gpsfake does.

    replay_nmea.py [--once] [--delay SECONDS] --port PORT LOG

gpsfake (gpsd 3.22) tells its gpsd of the replayed device once, as soon as
gpsd's control socket exists as a file, and drops the request without a word
when gpsd does not listen on that socket yet: on a loaded machine the replay
then runs with no device, and no client of that gpsd ever gets a fix.  This
adds the device once the control socket takes connections, and ends with an
error when gpsd refuses it.  A termination signal ends gpsd and the replay."""

import argparse
import socket
import sys
import time

# How long gpsd may take to start listening on its control socket.
CONTROL_WAIT = 60.0


class ReplayError(Exception):
    pass


def add_device(control_socket, path, alive, wait=CONTROL_WAIT):
    """Asks the gpsd behind control_socket to add the device at path, trying
    to connect until the socket takes connections; alive() tells whether gpsd
    still runs."""
    deadline = time.monotonic() + wait
    while True:
        connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            connection.connect(control_socket)
            break
        except OSError as error:
            connection.close()
            if not alive():
                raise ReplayError("gpsd ended before it took the replayed device")
            if time.monotonic() >= deadline:
                raise ReplayError(f"gpsd's control socket {control_socket} took no connection "
                                  f"within {wait:.0f} s ({error.strerror})")
            time.sleep(0.05)
    with connection:
        connection.settimeout(wait)
        connection.sendall(f"+{path}\r\n\x00".encode())
        answer = b""
        while b"\n" not in answer:
            chunk = connection.recv(64)
            if not chunk:
                break
            answer += chunk
    if not answer.startswith(b"OK"):
        raise ReplayError(f"gpsd did not add {path}: {answer.decode(errors='replace').strip() or 'no answer'}")


def pacing(delay, once):
    """gpsfake's go predicate: every sentence waits delay seconds; a single
    replay stops at the end of the log.  A stopped replay still waits, so
    that the loop asking it does not spin."""

    def go(line, fake):
        time.sleep(delay)
        return not (once and line > 0 and line % len(fake.testload.sentences) == 0)

    return go


def main(arguments):
    parser = argparse.ArgumentParser(description="Replays an NMEA log to a gpsd of its own.")
    parser.add_argument("--port", type=int, required=True, help="the port gpsd listens on")
    parser.add_argument("--delay", type=float, default=0.1, help="seconds between sentences")
    parser.add_argument("--once", action="store_true", help="play the log a single time")
    parser.add_argument("log")
    options = parser.parse_args(arguments)
    try:
        import gps.fake
    except ImportError as error:
        print(f"replay_nmea.py: gpsd's Python module is missing ({error}): run scripts/setup.sh",
              file=sys.stderr)
        return 1
    session = gps.fake.TestSession(port=options.port, timeout=0)
    daemon = session.daemon
    daemon.add_device = lambda path: add_device(daemon.control_socket, path, daemon.is_alive)
    try:
        session.spawn()
        session.gps_add(options.log, speed=4800, pred=pacing(options.delay, options.once))
        session.run()
    except (ReplayError, gps.fake.TestError, OSError) as error:
        print(f"replay_nmea.py: {getattr(error, 'msg', error)}", file=sys.stderr)
        return 1
    finally:
        session.cleanup()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
