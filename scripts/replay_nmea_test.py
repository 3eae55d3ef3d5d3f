#!/usr/bin/env python3
"""The replay's device request against a stand-in for gpsd's control socket:
one that exists as a file before it listens (where gpsfake loses the
request), one that refuses, and a gpsd that ended; and its pacing."""

import os
import socket
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import replay_nmea  # noqa: E402


class ControlSocket:
    """A bound UNIX socket that begins to listen after a delay and answers
    the one request it gets."""

    def __init__(self, path, answer, listen_after):
        self.request = b""
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(path)
        self.thread = threading.Thread(target=self.serve, args=(answer, listen_after))
        self.thread.start()

    def serve(self, answer, listen_after):
        time.sleep(listen_after)
        self.server.listen(1)
        connection, _ = self.server.accept()
        with connection:
            while not self.request.endswith(b"\x00"):
                chunk = connection.recv(64)
                if not chunk:
                    break
                self.request += chunk
            connection.sendall(answer)

    def close(self):
        self.thread.join(10)
        self.server.close()


class AddDeviceTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.folder.name, "control.sock")

    def tearDown(self):
        self.folder.cleanup()

    def test_the_request_waits_for_a_socket_that_listens_late(self):
        control = ControlSocket(self.path, b"OK\n", listen_after=0.5)
        try:
            replay_nmea.add_device(self.path, "/dev/pts/9", alive=lambda: True, wait=30)
        finally:
            control.close()
        self.assertEqual(control.request, b"+/dev/pts/9\r\n\x00")

    def test_a_refusal_or_an_ended_gpsd_is_an_error(self):
        control = ControlSocket(self.path, b"ERROR\n", listen_after=0)
        try:
            with self.assertRaisesRegex(replay_nmea.ReplayError, "did not add /dev/pts/9: ERROR"):
                replay_nmea.add_device(self.path, "/dev/pts/9", alive=lambda: True, wait=30)
        finally:
            control.close()
        started = time.monotonic()
        with self.assertRaisesRegex(replay_nmea.ReplayError, "gpsd ended"):
            replay_nmea.add_device(os.path.join(self.folder.name, "none.sock"), "/dev/pts/9",
                                   alive=lambda: False, wait=30)
        self.assertLess(time.monotonic() - started, 5)
        with self.assertRaisesRegex(replay_nmea.ReplayError, "took no connection within 0 s"):
            replay_nmea.add_device(os.path.join(self.folder.name, "none.sock"), "/dev/pts/9",
                                   alive=lambda: True, wait=0.2)


class PacingTest(unittest.TestCase):
    def test_a_single_replay_stops_at_the_end_of_the_log_a_looping_one_never(self):
        class Load:
            sentences = [b"$A", b"$B", b"$C"]

        class Fake:
            testload = Load()

        cases = [(False, 0, True), (False, 3, True), (False, 7, True),
                 (True, 0, True), (True, 2, True), (True, 3, False), (True, 6, False)]
        for once, line, go in cases:
            with self.subTest(once=once, line=line):
                self.assertEqual(replay_nmea.pacing(0, once)(line, Fake()), go)


if __name__ == "__main__":
    unittest.main()
