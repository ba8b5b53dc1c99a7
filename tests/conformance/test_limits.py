#!/usr/bin/env python3
"""zelk-server against clients that fail or misbehave: each ends at most its own connection,
with SQL Server's message where SQL Server gives one, and the server and every other client go
on. Run by serve.py; each case starts a zelk-server of its own, with the limits it tries, on a
copy of a fresh demo database."""

import os
import re
import resource
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import pyodbc

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rawtds  # noqa: E402

SERVER_PROGRAM = os.environ.get("ZELK_TDS_SERVER_PROGRAM", "")
DEMO_DB_PROGRAM = os.environ.get("ZELK_TDS_DEMO_DB_PROGRAM", "")

# Logins of the demo database (server/demo/06_users.sql): fixtures, not secrets.
OWNER = ("zelk_admin", "AdmPass26")      # owns the database
WORKER = ("zelk_petrova", "Kaf1Pass26")  # a department's working login
TECHNICAL = ("olm_connect", "Olm6Connect")  # may run the user check only

LONG_RESULT = ("WITH n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1600000) "
               "SELECT i, N'some text to make a row longer' AS t FROM n OPTION (MAXRECURSION 0)")
LONG_SILENCE = ("WITH n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000000) "
                "SELECT count(*) FROM n OPTION (MAXRECURSION 0)")

_demo = {}


def setUpModule():
    work = tempfile.mkdtemp(prefix="zelk-limits-")
    subprocess.run([DEMO_DB_PROGRAM, work], check=True, stdout=subprocess.DEVNULL, timeout=120)
    _demo["work"] = work
    _demo["db"] = os.path.join(work, "Data", "OLM.db")
    # 300 connections take as many sockets here, and several descriptors each in the server.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft != resource.RLIM_INFINITY and (hard == resource.RLIM_INFINITY or soft < hard):
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))


def tearDownModule():
    shutil.rmtree(_demo["work"], ignore_errors=True)


class Server:
    """A zelk-server of the test's own with the given options, on a copy of the demo database."""

    def __init__(self, *options):
        self.dir = tempfile.mkdtemp(prefix="zelk-limits-server-")
        database = os.path.join(self.dir, "OLM.db")
        shutil.copy(_demo["db"], database)
        self.log_path = os.path.join(self.dir, "server.log")
        self._log = open(self.log_path, "w")
        self.process = subprocess.Popen([SERVER_PROGRAM, "--port", "0", *options, database],
                                        stdout=self._log, stderr=subprocess.STDOUT)
        self.port = None
        self.wait_for_log(r"on 127\.0\.0\.1,(\d+)")
        self.port = re.search(r"on 127\.0\.0\.1,(\d+)", self.log()).group(1)

    def log(self):
        with open(self.log_path) as f:
            return f.read()

    def wait_for_log(self, pattern, count=1, timeout=60):
        """The log's lines matching pattern, once there are count of them."""
        deadline = time.monotonic() + timeout
        while True:
            found = re.findall(pattern, self.log())
            if len(found) >= count:
                return found
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise AssertionError("%r not in the server's log (%d of %d):\n%s"
                                     % (pattern, len(found), count, self.log()[-3000:]))
            time.sleep(0.05)

    def alive(self):
        return self.process.poll() is None

    def connect(self, login=OWNER, timeout=10):
        text = ("DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=%s;DATABASE=OLM;UID=%s;PWD=%s;"
                "TDS_Version=7.4;ClientCharset=UTF-8" % (self.port, login[0], login[1]))
        return pyodbc.connect(text, autocommit=True, timeout=timeout)

    def raw(self, login=OWNER, timeout=10):
        raw = rawtds.RawTds("127.0.0.1", self.port, timeout=timeout)
        if login:
            answer = raw.login(login[0], login[1], "OLM")
            assert not rawtds.errors(answer), rawtds.errors(answer)
        return raw

    def answers(self, login=OWNER):
        """Whether a new client is served: signs in and runs a query."""
        cn = self.connect(login)
        try:
            return cn.cursor().execute("SELECT 6 * 7").fetchall()[0][0] == 42
        finally:
            cn.close()

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def sql_server_error(error):
    """The message number FreeTDS's ODBC driver puts in an error's text: '... (911)'."""
    found = re.findall(r"\((\d+)\) \(SQL", str(error))
    return int(found[0]) if found else None


class ServerCase(unittest.TestCase):
    OPTIONS = ()

    @classmethod
    def setUpClass(cls):
        cls.server = Server(*cls.OPTIONS)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def assert_served(self):
        self.assertTrue(self.server.alive(), self.server.log()[-3000:])
        self.assertTrue(self.server.answers())


class FailedRequests(ServerCase):
    """A request that fails is answered with its error; the connection goes on."""

    OPTIONS = ("--client-read-timeout", "2", "--max-value-size", "1")

    def test_a_statement_that_cannot_be_read_fails_alone_over_rpc(self):
        other = self.server.connect()
        cn = self.server.connect()
        cur = cn.cursor()
        # pyodbc sends a statement with parameters as an RPC call (sp_executesql).
        for sql, params in [("EXEC GET_USER ?, 'x", ("p",)), ("SELECT 'x WHERE 1 = ?", (1,))]:
            with self.subTest(sql=sql):
                with self.assertRaises(pyodbc.Error):
                    cur.execute(sql, *params)
                self.assertEqual(cur.execute("SELECT 5").fetchall()[0][0], 5)
        raw = self.server.raw()
        raw.rpc(rawtds.SP_EXECUTESQL, [("", "SELECT 'x", False)])
        self.assertTrue(rawtds.errors(raw.receive()))
        raw.batch("SELECT 1")
        self.assertEqual(rawtds.errors(raw.receive()), [])
        raw.close()
        self.assertEqual(other.cursor().execute("SELECT 3").fetchall()[0][0], 3)
        cn.close()
        other.close()
        self.assert_served()

    def test_a_statement_that_makes_too_large_a_value_fails_for_want_of_memory(self):
        cn = self.server.connect()
        cur = cn.cursor()
        with self.assertRaises(pyodbc.Error) as failed:
            cur.execute("WITH s(x, n) AS (SELECT CAST('a' AS varchar(max)), 1 UNION ALL "
                        "SELECT x + x, n + 1 FROM s WHERE n < 40) SELECT n, len(x) FROM s")
        self.assertEqual(sql_server_error(failed.exception), 701)
        self.assertEqual(cur.execute("SELECT len('abc')").fetchall()[0][0], 3)
        cn.close()
        self.server.wait_for_log(r"\(zelk_admin\): a statement made a value over 1048576 bytes")

    def test_a_procedure_name_is_a_name_whatever_it_holds(self):
        raw = self.server.raw()
        for name in ["GET_USER] ; CREATE TABLE spliced (i int) ; --", "x]]y", "GET_USER;",
                     "[GET_USER", "a.b.c.d.e"]:
            with self.subTest(name=name):
                raw.rpc(name)
                self.assertIn(2812, [n for n, _ in rawtds.errors(raw.receive())])
        raw.batch("SELECT count(*) FROM spliced")
        self.assertIn(208, [n for n, _ in rawtds.errors(raw.receive())])
        # Names as drivers send them still call the procedure.
        for name in ["GET_USER", "dbo.GET_USER", "[dbo].[GET_USER]", "OLM.dbo.GET_USER"]:
            with self.subTest(name=name):
                raw.rpc(name, [("@login", "nobody", False), ("@password", "x", False)])
                self.assertEqual(rawtds.errors(raw.receive()), [])
        raw.close()

    def test_a_client_that_stops_reading_a_large_result_is_disconnected(self):
        raw = self.server.raw()
        raw.batch(LONG_RESULT)  # and never reads the answer
        other = self.server.connect()
        self.assertEqual(other.cursor().execute("SELECT 4").fetchall()[0][0], 4)
        self.server.wait_for_log(r"read nothing of its answer for 2000 ms")
        self.assertTrue(raw.closed())
        raw.close()
        self.assertEqual(other.cursor().execute("SELECT 4").fetchall()[0][0], 4)
        other.close()
        self.assert_served()

    def test_a_client_that_leaves_its_long_statement_stops_it(self):
        def batch(raw):
            raw.batch(LONG_SILENCE)

        def rpc(raw):
            raw.rpc(rawtds.SP_EXECUTESQL, [("", LONG_SILENCE, False)])

        for n, send in enumerate([batch, rpc], start=1):
            with self.subTest(request=send.__name__):
                raw = self.server.raw()
                send(raw)
                time.sleep(0.3)
                raw.close()
                self.server.wait_for_log(r"disconnected: the client went while its request ran",
                                         count=n)
                self.assert_served()


class Connections(ServerCase):
    """A new client is served while the limit is not reached, whatever the others do; one more
    is refused with SQL Server's message."""

    IDLE = 300

    @classmethod
    def setUpClass(cls):
        # The server raises its descriptor limit to the hard one and serves no more connections
        # than that leaves room for (six descriptors each, 64 spare); where the hard limit is
        # too low for 300, fewer idle.
        hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
        if hard != resource.RLIM_INFINITY and (hard - 64) // 6 < cls.IDLE + 1:
            cls.IDLE = (hard - 64) // 6 - 1
            print("\nthe descriptor limit (%d) leaves room for %d idle connections, not 300"
                  % (hard, cls.IDLE))
        cls.OPTIONS = ("--max-connections", str(cls.IDLE + 1))
        super().setUpClass()

    def test_a_new_client_is_served_while_300_connections_idle_and_one_more_is_refused(self):
        # Idle: signed in, sending nothing, as a pool's spare connections.
        idle = []
        try:
            started = time.monotonic()
            for _ in range(self.IDLE):
                idle.append(self.server.raw())
            print("\n%d connections signed in in %.1f s" % (self.IDLE, time.monotonic() - started))
            started = time.monotonic()
            cn = self.server.connect()
            self.assertEqual(cn.cursor().execute("SELECT count(*) FROM faculty").fetchall()[0][0]
                             > 0, True)
            print("a new client signed in and served in %.3f s" % (time.monotonic() - started))
            with self.assertRaises(pyodbc.Error) as refused:
                self.server.connect()
            self.assertEqual(sql_server_error(refused.exception), 17809)
            self.assertIn("Could not connect because the maximum number of '%d' user connections "
                          "has already been reached." % (self.IDLE + 1), str(refused.exception))
            self.server.wait_for_log(r"refused: %d connections are served" % (self.IDLE + 1))
            # A place that frees up is taken by the next client.
            idle.pop().close()
            deadline = time.monotonic() + 30
            while True:
                try:
                    self.assertTrue(self.server.answers())
                    break
                except pyodbc.Error:
                    if time.monotonic() > deadline:
                        raise
                    time.sleep(0.1)
            cn.close()
        finally:
            for raw in idle:
                raw.close()
        self.assertTrue(self.server.alive())

    def test_a_new_client_is_served_while_another_runs_a_long_statement(self):
        long = self.server.connect()
        cur = long.cursor()
        failed = []

        def run():
            try:
                cur.execute(LONG_SILENCE).fetchall()
            except pyodbc.Error as e:
                failed.append(e)

        thread = threading.Thread(target=run)
        thread.start()
        time.sleep(0.5)
        self.assertTrue(self.server.answers())
        self.assertTrue(self.server.answers(WORKER))
        cur.cancel()
        thread.join(timeout=60)
        self.assertEqual(len(failed), 1)  # cancelled
        self.assertEqual(long.cursor().execute("SELECT 2").fetchall()[0][0], 2)
        long.close()


class SlowAndIdleClients(ServerCase):
    OPTIONS = ("--login-timeout", "1", "--idle-timeout", "1")

    def test_a_client_that_does_not_sign_in_in_time_is_disconnected(self):
        silent = self.server.raw(login=None, timeout=20)
        halfway = self.server.raw(login=None, timeout=20)
        halfway.prelogin()
        self.assertTrue(silent.closed())
        self.assertTrue(halfway.closed())
        self.server.wait_for_log(r"client 127\.0\.0\.1 disconnected: did not sign in within "
                                 r"1000 ms", count=2)
        silent.close()
        halfway.close()

    def test_an_idle_client_is_disconnected(self):
        raw = self.server.raw(timeout=20)
        raw.batch("SELECT 1")
        raw.receive()
        self.assertTrue(raw.closed())
        self.server.wait_for_log(r"\(zelk_admin\) disconnected: sent nothing for 1000 ms")
        raw.close()


class Framing(ServerCase):
    """What arrives is bounded: packets by the negotiated size, a request by the configured
    size, a LOGIN7 by its own length and a size of its own before login."""

    OPTIONS = ("--max-request-size", "1")

    def test_a_packet_larger_than_negotiated_ends_the_connection(self):
        raw = self.server.raw()
        raw.send(rawtds.SQL_BATCH, rawtds.all_headers() + ("SELECT 1 -- " + "x" * 5000)
                 .encode("utf-16-le"), packet_size=16384)
        self.assertTrue(raw.closed())
        self.server.wait_for_log(r"packet larger than the negotiated packet size")
        raw.close()
        self.assert_served()

    def test_a_request_beyond_the_limit_ends_the_connection(self):
        raw = self.server.raw()
        sql = "SELECT 1 -- " + "x" * (600 * 1024)  # 1.2 MB in UTF-16
        try:
            raw.batch(sql)
        except (ConnectionResetError, BrokenPipeError):
            pass
        self.assertTrue(raw.closed())
        self.server.wait_for_log(r"message larger than the server accepts")
        raw.close()
        self.assert_served()

    def test_a_login_that_never_ends_is_cut_off(self):
        raw = self.server.raw(login=None)
        raw.prelogin()
        chunk = struct.pack(">BBHHBB", rawtds.LOGIN7, 0, 4096, 0, 1, 0) + b"\x00" * 4088
        sent = 0
        with self.assertRaises((ConnectionResetError, BrokenPipeError)):
            while sent < 64 * 1024 * 1024:
                raw.sock.sendall(chunk)
                sent += len(chunk)
        print("\nthe server cut the login off after %d bytes sent" % sent)
        raw.close()
        self.server.wait_for_log(r"message larger than the server accepts")
        self.assert_served()

    def test_a_login_whose_offsets_point_outside_it_is_refused(self):
        body = bytearray(rawtds.login7_body(*OWNER, "OLM"))
        # The user name's offset past the login's declared length.
        struct.pack_into("<H", body, 36 + 4, len(body) + 10)
        raw = self.server.raw(login=None)
        raw.prelogin()
        raw.send(rawtds.LOGIN7, bytes(body))
        self.assertIn(17832, [n for n, _ in rawtds.errors(raw.receive())])
        self.assertTrue(raw.closed())
        raw.close()
        self.assert_served()


class PreparedStatements(ServerCase):
    OPTIONS = ("--max-prepared", "5")

    def prepare(self, raw, sql):
        raw.rpc(rawtds.SP_PREPARE, [("@handle", None, True), ("@params", "", False),
                                    ("@stmt", sql, False)])
        answer = raw.receive()
        return rawtds.returned_ints(answer).get("@handle"), rawtds.errors(answer)

    def test_a_connection_holds_a_bounded_number_of_prepared_statements(self):
        raw = self.server.raw(WORKER)
        handles = [self.prepare(raw, "SELECT %d AS n" % i)[0] for i in range(5)]
        self.assertNotIn(None, handles)
        handle, errors = self.prepare(raw, "SELECT 6 AS n")
        self.assertIsNone(handle)
        self.assertEqual([n for n, _ in errors], [701])
        raw.rpc(rawtds.SP_UNPREPARE, [("", handles[0], False)])
        self.assertEqual(rawtds.errors(raw.receive()), [])
        self.assertIsNotNone(self.prepare(raw, "SELECT 7 AS n")[0])
        self.server.wait_for_log(r"\(zelk_petrova\) holds 5 prepared statements")
        raw.close()

    def test_what_a_login_may_not_read_it_may_not_prepare(self):
        raw = self.server.raw(TECHNICAL)
        handle, errors = self.prepare(raw, "SELECT login, work_password FROM OLMLogin")
        self.assertIsNone(handle)
        self.assertEqual([n for n, _ in errors], [229])
        raw.close()


class StatementTimeLimit(ServerCase):
    OPTIONS = ("--statement-time-limit", "1", "--statement-time-limit", "zelk_sidorov=0")

    def test_a_login_s_request_stops_at_its_limit_and_the_connection_goes_on(self):
        cn = self.server.connect(WORKER)
        cur = cn.cursor()
        with self.assertRaises(pyodbc.Error) as stopped:
            cur.execute(LONG_SILENCE).fetchall()
        self.assertIn("ran longer than login 'zelk_petrova' is allowed (1 s)",
                      str(stopped.exception))
        self.assertEqual(cur.execute("SELECT 1").fetchall()[0][0], 1)
        cn.close()
        self.server.wait_for_log(r"\(zelk_petrova\): a request stopped at its time limit")

    def test_the_owner_and_a_login_set_to_no_limit_run_on(self):
        # A statement that takes longer than the others' limit, counting on its own.
        sql = ("WITH n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000000) "
               "SELECT count(*) FROM n OPTION (MAXRECURSION 0)")
        for login in [OWNER, ("zelk_sidorov", "Kaf34Pass26")]:
            with self.subTest(login=login[0]):
                cn = self.server.connect(login)
                self.assertEqual(cn.cursor().execute(sql).fetchall()[0][0], 3000000)
                cn.close()


class Stopping(unittest.TestCase):
    def test_the_server_stops_on_sigterm_while_a_statement_runs(self):
        server = Server()
        try:
            raw = server.raw()
            raw.batch(LONG_SILENCE)
            time.sleep(0.5)
            server.process.send_signal(signal.SIGTERM)
            self.assertEqual(server.process.wait(timeout=60), 0)
            raw.close()
        finally:
            server.stop()


class LoginDelays(ServerCase):
    """Failed logins are slowed down by login and by address, without holding up anyone else."""

    def failed_login(self, login):
        raw = self.server.raw(login=None)
        try:
            answer = raw.login(login, "guess", "OLM")
        finally:
            raw.close()
        return [n for n, _ in rawtds.errors(answer)]

    def test_each_failure_doubles_the_wait_and_the_right_password_still_works(self):
        busy = self.server.connect()
        for n in range(1, 7):
            self.assertEqual(self.failed_login(WORKER[0]), [18456])
        failures = self.server.wait_for_log(
            r"login failed for 'zelk_petrova' from 127\.0\.0\.1: failure (\d+) of this login in "
            r"a row, \d+ of this address; its next attempt waits (\d+) ms", count=6)
        self.assertEqual([(int(n), int(ms)) for n, ms in failures],
                         [(1, 100), (2, 200), (3, 400), (4, 800), (5, 1600), (6, 3200)])

        # The right password waits its turn (3.2 s after the last failure) on its own thread:
        # the server accepts, and answers other clients, meanwhile.
        signed_in = []
        thread = threading.Thread(target=lambda: signed_in.append(self.server.answers(WORKER)))
        thread.start()
        self.server.wait_for_log(r"the login of 'zelk_petrova' from 127\.0\.0\.1 waits \d+ ms")
        self.assertEqual(busy.cursor().execute("SELECT 11").fetchall()[0][0], 11)
        fresh = self.server.raw(login=None)
        self.assertTrue(fresh.prelogin())
        fresh.close()
        self.assertTrue(thread.is_alive(), "the login did not wait")
        thread.join(timeout=60)
        self.assertEqual(signed_in, [True])
        busy.close()

        # The success forgot the login's failures.
        self.assertEqual(self.failed_login(WORKER[0]), [18456])
        self.server.wait_for_log(r"login failed for 'zelk_petrova' from 127\.0\.0\.1: failure 1 "
                                 r"of this login")


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    failed = len({test.id().split(" ")[0] for test, _ in result.failures + result.errors})
    print("%d passed, %d failed" % (result.testsRun - failed, failed))
    sys.exit(1 if failed else 0)
