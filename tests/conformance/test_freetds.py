#!/usr/bin/env python3
"""zelk-server as FreeTDS finds it: its command-line tools (tsql, bsqldb) and its ODBC driver
through pyodbc, and a bare TDS client for what no driver does on purpose. Run by serve.py,
which starts the server and names it in the environment."""

import datetime
import decimal
import os
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import uuid

import pyodbc

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rawtds  # noqa: E402

HOST = os.environ.get("ZELK_TDS_HOST", "127.0.0.1")
PORT = os.environ.get("ZELK_TDS_PORT", "1433")
DATABASE = os.environ.get("ZELK_TDS_DATABASE", "OLM")
USER = os.environ.get("ZELK_TDS_USER", "")
PASSWORD = os.environ.get("ZELK_TDS_PASSWORD", "")

# A result long enough to be cancelled while it streams: numbers from a recursive query.
LONG_RESULT = ("WITH n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1600000) "
               "SELECT i, N'some text to make a row longer' AS t FROM n OPTION (MAXRECURSION 0)")
# A statement that runs long and returns nothing until it ends.
LONG_SILENCE = ("WITH n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000000) "
                "SELECT count(*) FROM n OPTION (MAXRECURSION 0)")


# Cases the server does not pass yet, each asserted to still fail so that a fix shows here:
# decimals beyond 15 digits are stored as doubles; datetime2 and datetime keep milliseconds
# through the date triggers only; time parameters lose their fraction on the way in; long
# varchar(max) and varbinary(max) values bound by the driver arrive cut; an expression's type comes from its
# first rows (T-SQL's typing of CASE, CAST and CONVERT is not derived yet).
KNOWN_GAPS = {
    "param decimal(38,10)", "param datetime2", "param time",
    "value decimal(18,4)", "value money", "value varchar(max)", "value nvarchar(max)",
    "value time", "value datetime", "value datetime2", "value varbinary(max)",
    "expression CASE WHEN id = 1 THEN 1 ELSE 2.5 END", "expression CAST(1 AS bit)",
    "expression CAST(id AS decimal(5,2))", "expression CONVERT(date, '2026-12-13')",
}


def check(test, case, assertions):
    """Runs a case's assertions; a known gap must still fail them."""
    if case in KNOWN_GAPS:
        with test.assertRaises(AssertionError, msg="%s passes now: take it off KNOWN_GAPS" % case):
            assertions()
    else:
        assertions()


def connect(autocommit=True, **extra):
    attributes = {"DRIVER": "{FreeTDS}", "SERVER": HOST, "PORT": PORT, "DATABASE": DATABASE,
                  "UID": USER, "PWD": PASSWORD, "TDS_Version": "7.4", "ClientCharset": "UTF-8"}
    attributes.update(extra)
    text = ";".join("%s=%s" % kv for kv in attributes.items())
    return pyodbc.connect(text, autocommit=autocommit, timeout=10)


def error_number(error):
    """The server's message number as FreeTDS's ODBC driver puts it in the text: '... (911)'."""
    text = str(error)
    import re
    found = re.findall(r"\((\d+)\) \(SQL", text)
    return int(found[0]) if found else None


def freetds_tool(program, args, stdin, tds_version="7.4", timeout=30):
    """Runs a FreeTDS tool against the server; returns its exit status and output."""
    conf = os.path.join(tempfile.gettempdir(), "zelk-freetds-%s.conf" % PORT)
    with open(conf, "w") as f:
        f.write("[zelk]\n\thost = %s\n\tport = %s\n\ttds version = %s\n\tclient charset = UTF-8\n"
                % (HOST, PORT, tds_version))
    env = dict(os.environ, FREETDSCONF=conf, TDSVER=tds_version)
    run = subprocess.run([program] + args, input=stdin, capture_output=True, text=True,
                         timeout=timeout, env=env)
    return run.returncode, run.stdout + run.stderr


class FreeTdsTools(unittest.TestCase):
    def tsql(self, sql, tds_version="7.4", password=None):
        return freetds_tool("tsql", ["-S", "zelk", "-U", USER, "-P", password or PASSWORD, "-D", DATABASE],
                            sql + "\ngo\nexit\n", tds_version)

    def test_tsql_runs_a_query(self):
        status, out = self.tsql("SELECT 1 + 1 AS two, N'Привет' AS greeting")
        self.assertIn("2\tПривет", out)

    def test_tsql_sees_the_number_and_text_of_an_error(self):
        status, out = self.tsql("SELECT 1 / 0")
        self.assertIn("Msg 8134 (severity 16, state 1)", out)
        self.assertIn("Divide by zero error encountered.", out)

    def test_bsqldb_runs_a_batch(self):
        status, out = freetds_tool("bsqldb", ["-S", "zelk", "-U", USER, "-P", PASSWORD, "-D", DATABASE],
                                   "SELECT 41 + 1 AS answer\ngo\n")
        self.assertEqual(status, 0, out)
        self.assertIn("42", out)

    def test_an_old_protocol_is_refused_in_its_own_framing(self):
        # TDS 7.1 is refused with a message the 7.1 client can read, not a broken stream.
        status, out = self.tsql("SELECT 1", tds_version="7.1")
        self.assertIn("TDS 7.2", out)

    def test_use_of_an_unknown_database_fails_as_sql_server_does(self):
        status, out = self.tsql("use nosuchdb")
        self.assertIn("Msg 911", out)


class OdbcConnection(unittest.TestCase):
    def setUp(self):
        self.cn = connect()
        self.cur = self.cn.cursor()

    def tearDown(self):
        self.cn.close()

    def test_connects_without_encryption(self):
        self.assertEqual(self.cur.execute("SELECT 1").fetchall()[0][0], 1)

    def test_connect_options_are_accepted_and_reported_in_options(self):
        self.cur.execute("SET ANSI_NULLS ON SET ANSI_PADDING ON SET ANSI_WARNINGS ON "
                         "SET ARITHABORT ON SET CONCAT_NULL_YIELDS_NULL ON SET QUOTED_IDENTIFIER ON "
                         "SET CURSOR_CLOSE_ON_COMMIT OFF SET IMPLICIT_TRANSACTIONS OFF SET XACT_ABORT OFF "
                         "SET TEXTSIZE 2147483647 SET DATEFIRST 7 SET LANGUAGE us_english SET LOCK_TIMEOUT -1")
        options = self.cur.execute("SELECT @@OPTIONS").fetchall()[0][0]
        for bit in (8, 16, 32, 64, 256, 4096):
            self.assertTrue(options & bit, "bit %d of %d" % (bit, options))
        self.assertFalse(options & 2)
        self.cur.execute("SET ANSI_PADDING OFF")
        self.assertFalse(self.cur.execute("SELECT @@OPTIONS").fetchall()[0][0] & 16)

    def test_use_changes_the_database_with_its_message(self):
        self.cur.execute("USE %s" % DATABASE)
        self.assertTrue(any("5701" in text or "Changed database context" in text
                            for _, text in self.cur.messages), self.cur.messages)
        with self.assertRaises(pyodbc.Error) as e:
            self.cur.execute("USE nosuchdb")
        self.assertEqual(error_number(e.exception), 911)
        self.assertIn("Database 'nosuchdb' does not exist", str(e.exception))

    def test_errors_carry_number_and_text(self):
        cases = [("SELECT 1 / 0", 8134, "Divide by zero error encountered."),
                 ("SELECT * FROM no_such_table", 208, "Invalid object name 'no_such_table'."),
                 ("EXEC no_such_procedure", 2812, "Could not find stored procedure 'no_such_procedure'.")]
        for sql, number, text in cases:
            with self.subTest(sql=sql):
                with self.assertRaises(pyodbc.Error) as e:
                    self.cur.execute(sql).fetchall()
                self.assertEqual(error_number(e.exception), number, str(e.exception))
                self.assertIn(text, str(e.exception))

    def test_several_results_of_a_batch(self):
        self.cur.execute("SELECT 1 AS a; SELECT N'b' AS b, 2 AS c")
        self.assertEqual(self.cur.fetchall()[0][0], 1)
        self.assertTrue(self.cur.nextset())
        self.assertEqual([tuple(r) for r in self.cur.fetchall()], [("b", 2)])
        self.assertFalse(self.cur.nextset())

    def test_a_prepared_statement_runs_again_by_its_handle(self):
        # The driver prepares with sp_prepexec and runs again with sp_execute, called by name.
        sql = "SELECT ? * 2 AS twice"
        for n in range(1, 5):
            self.assertEqual(self.cur.execute(sql, n).fetchall()[0][0], n * 2)

    def test_transactions_named_and_nested(self):
        self.cur.execute("CREATE TABLE tx_note (id int PRIMARY KEY)")
        self.cur.execute("BEGIN TRAN outer_one")
        self.cur.execute("INSERT INTO tx_note VALUES (1)")
        self.cur.execute("BEGIN TRAN")
        self.assertEqual(self.cur.execute("SELECT @@TRANCOUNT").fetchall()[0][0], 2)
        self.cur.execute("COMMIT")
        self.assertEqual(self.cur.execute("SELECT @@TRANCOUNT").fetchall()[0][0], 1)
        self.cur.execute("ROLLBACK TRAN outer_one")
        self.assertEqual(self.cur.execute("SELECT @@TRANCOUNT").fetchall()[0][0], 0)
        self.assertEqual(self.cur.execute("SELECT count(*) FROM tx_note").fetchall()[0][0], 0)
        # The driver's own transaction (autocommit off) commits through the same session.
        self.cn.autocommit = False
        self.cur.execute("INSERT INTO tx_note VALUES (2)")
        self.cn.commit()
        self.cn.autocommit = True
        self.assertEqual(self.cur.execute("SELECT count(*) FROM tx_note").fetchall()[0][0], 1)
        self.cur.execute("DROP TABLE tx_note")

    def test_a_date_that_cannot_be_read_is_refused(self):
        self.cur.execute("CREATE TABLE bad_date (id int PRIMARY KEY, d datetime NOT NULL)")
        try:
            for text in ["2003-10-1 10:11:1 0", "2003-02-30", "yesterday"]:
                with self.subTest(text=text):
                    with self.assertRaises(pyodbc.Error) as e:
                        self.cur.execute("INSERT INTO bad_date VALUES (1, ?)", text)
                    self.assertEqual(error_number(e.exception), 241, str(e.exception))
            self.assertEqual(self.cur.execute("SELECT count(*) FROM bad_date").fetchall()[0][0], 0)
        finally:
            self.cur.execute("DROP TABLE bad_date")


class OdbcCancel(unittest.TestCase):
    def test_cancel_while_rows_stream(self):
        cn = connect()
        cur = cn.cursor()
        cur.execute(LONG_RESULT)
        cur.fetchmany(1000)
        cur.cancel()
        with self.assertRaises(pyodbc.Error):
            while cur.fetchmany(10000):
                pass
        # The connection answers the next request.
        self.assertEqual(cur.execute("SELECT 7").fetchall()[0][0], 7)
        cn.close()

    def test_cancel_of_a_statement_that_returns_nothing_yet(self):
        cn = connect()
        cur = cn.cursor()
        timer = threading.Timer(0.5, cur.cancel)
        timer.start()
        with self.assertRaises(pyodbc.Error):
            cur.execute(LONG_SILENCE).fetchall()
        timer.join()
        self.assertEqual(cur.execute("SELECT 8").fetchall()[0][0], 8)
        cn.close()

    def test_a_client_that_goes_stops_its_statement(self):
        # The server must not go on counting for a client that has left: a new connection is
        # served while the old statement would still run.
        raw = rawtds.RawTds(HOST, PORT)
        raw.login(USER, PASSWORD, DATABASE)
        raw.batch(LONG_SILENCE)
        time.sleep(0.3)
        raw.close()
        cn = connect()
        self.assertEqual(cn.cursor().execute("SELECT 9").fetchall()[0][0], 9)
        cn.close()


class RawProtocol(unittest.TestCase):
    def setUp(self):
        self.raw = rawtds.RawTds(HOST, PORT)
        self.raw.login(USER, PASSWORD, DATABASE)

    def tearDown(self):
        self.raw.close()

    def test_a_request_ended_with_the_ignore_bit_is_acknowledged(self):
        self.raw.batch("SELECT 1", status=rawtds.EOM | rawtds.IGNORE)
        self.assertTrue(rawtds.ends_with_attention_ack(self.raw.receive()))
        self.raw.batch("SELECT 1")
        self.assertFalse(rawtds.has_error(self.raw.receive(), 50000))

    def test_the_reset_bit_gives_a_fresh_session(self):
        self.raw.batch("CREATE TABLE #mine (i int)")
        self.raw.receive()
        self.raw.batch("BEGIN TRAN")
        self.raw.receive()
        self.raw.batch("SELECT * FROM #mine", status=rawtds.EOM | rawtds.RESET_CONNECTION)
        self.assertTrue(rawtds.has_error(self.raw.receive(), 208))


class OdbcTypes(unittest.TestCase):
    """Every column type a table can declare: its ODBC description and its values."""

    # declared type, value written, ODBC type code seen, column size, scale
    CASES = [
        ("int", 2147483647, int, 10, 0),
        ("bigint", 9223372036854775807, int, 19, 0),
        ("smallint", -32768, int, 5, 0),
        ("tinyint", 255, int, 3, 0),
        ("bit", True, bool, 1, 0),
        ("float", 1.5e300, float, 53, 0),
        ("real", 2.5, float, 24, 0),
        ("decimal(18,4)", decimal.Decimal("12345678901234.5678"), decimal.Decimal, 18, 4),
        ("numeric(10,2)", decimal.Decimal("-12345678.90"), decimal.Decimal, 10, 2),
        ("money", decimal.Decimal("922337203685477.5807"), decimal.Decimal, 19, 4),
        ("smallmoney", decimal.Decimal("214748.3647"), decimal.Decimal, 10, 4),
        ("varchar(20)", "Иванов", str, 20, 0),
        ("char(5)", "ab   ", str, 5, 0),
        ("nvarchar(30)", "Ивáнов ✓", str, 30, 0),
        ("nchar(4)", "ab  ", str, 4, 0),
        ("varchar(max)", "x" * 9000, str, 0, 0),
        ("nvarchar(max)", "я" * 5000, str, 0, 0),
        ("date", datetime.date(2026, 12, 13), datetime.date, 10, 0),
        ("time", datetime.time(10, 15, 7, 123456), datetime.time, 16, 7),
        ("datetime", datetime.datetime(2026, 12, 13, 10, 15, 7, 123000), datetime.datetime, 23, 3),
        ("datetime2", datetime.datetime(2026, 12, 13, 10, 15, 7, 123456), datetime.datetime, 27, 7),
        ("smalldatetime", datetime.datetime(2026, 12, 13, 10, 15), datetime.datetime, 16, 0),
        ("binary(4)", b"\x00\x01\x02\x03", bytearray, 4, 0),
        ("varbinary(10)", b"\xff\x00", bytearray, 10, 0),
        ("varbinary(max)", b"\x01" * 10000, bytearray, 0, 0),
        ("uniqueidentifier", "6F9619FF-8B86-D011-B42D-00C04FC964FF", str, 36, 0),
    ]

    @classmethod
    def setUpClass(cls):
        cls.cn = connect()
        cur = cls.cn.cursor()
        columns = ", ".join("c%d %s NULL" % (i, c[0]) for i, c in enumerate(cls.CASES))
        cur.execute("CREATE TABLE every_type (id int PRIMARY KEY, %s, nn int NOT NULL)" % columns)
        marks = ", ".join("?" for _ in cls.CASES)
        cur.execute("INSERT INTO every_type VALUES (1, %s, 1)" % marks, *[c[1] for c in cls.CASES])
        cur.execute("INSERT INTO every_type (id, nn) VALUES (2, 2)")

    @classmethod
    def tearDownClass(cls):
        cls.cn.cursor().execute("DROP TABLE every_type")
        cls.cn.close()

    def test_each_column_is_described_by_its_declared_type(self):
        cur = self.cn.cursor()
        cur.execute("SELECT * FROM every_type ORDER BY id")
        description = cur.description
        for i, (declared, value, kind, size, scale) in enumerate(self.CASES):
            with self.subTest(declared=declared):
                name, type_code, display, internal, precision, col_scale, nullable = description[i + 1]
                self.assertIs(type_code, kind)
                if size:
                    self.assertEqual(precision, size)
                if kind is decimal.Decimal:
                    self.assertEqual(col_scale, scale)
                self.assertTrue(nullable)
        self.assertFalse(description[-1][6], "a NOT NULL column is described as such")

    def test_each_value_reads_back_equal(self):
        cur = self.cn.cursor()
        rows = cur.execute("SELECT * FROM every_type ORDER BY id").fetchall()
        for i, (declared, value, kind, size, scale) in enumerate(self.CASES):
            with self.subTest(declared=declared):
                got = rows[0][i + 1]
                if declared == "uniqueidentifier":
                    got = str(got).upper()

                def equal():
                    self.assertEqual(got, value)
                check(self, "value " + declared, equal)
                self.assertIsNone(rows[1][i + 1])

    def test_an_expressions_type_holds_for_every_row(self):
        cases = [
            ("CASE WHEN id = 1 THEN NULL ELSE id END", [None, 2], int),
            ("CASE WHEN id = 1 THEN 1 ELSE 2.5 END", [decimal.Decimal("1.0"), decimal.Decimal("2.5")], decimal.Decimal),
            ("CASE WHEN id = 1 THEN 1 ELSE 5000000000 END", [1, 5000000000], int),
            ("CASE WHEN id = 1 THEN GETDATE() ELSE NULL END", None, datetime.datetime),
            ("CAST(1 AS bit)", [True, True], bool),
            ("CAST(id AS smallint)", [1, 2], int),
            ("CAST(id AS decimal(5,2))", [decimal.Decimal("1.00"), decimal.Decimal("2.00")], decimal.Decimal),
            ("CAST(id AS varchar(3))", ["1", "2"], str),
            ("CONVERT(date, '2026-12-13')", [datetime.date(2026, 12, 13)] * 2, datetime.date),
        ]
        cur = self.cn.cursor()
        for expression, values, kind in cases:
            with self.subTest(expression=expression):
                rows = cur.execute("SELECT %s AS x FROM every_type ORDER BY id" % expression).fetchall()

                def typed():
                    self.assertIs(cur.description[0][1], kind)
                    if values is not None:
                        self.assertEqual([r[0] for r in rows], values)
                check(self, "expression " + expression, typed)


class OdbcParameters(unittest.TestCase):
    """Parameters of every type arrive as sent."""

    CASES = [
        ("int", 123456),
        ("bigint", -9223372036854775807),
        ("float", 0.1),
        ("bit", True),
        ("nvarchar(20)", "Привет"),
        ("varbinary(4)", b"\x00\xff\x10\x20"),
        ("decimal(38,10)", decimal.Decimal("1234567890123456789012345678.0123456789")),
        ("decimal(10,4)", decimal.Decimal("0.1000")),
        ("uniqueidentifier", uuid.UUID("6F9619FF-8B86-D011-B42D-00C04FC964FF")),
        ("date", datetime.date(1999, 12, 31)),
        ("datetime2", datetime.datetime(2026, 12, 13, 10, 15, 7, 123456)),
        ("time", datetime.time(23, 59, 59, 999999)),
    ]

    def test_a_parameter_reads_back_equal(self):
        cn = connect()
        cur = cn.cursor()
        cur.execute("CREATE TABLE param_note (id int PRIMARY KEY, %s)"
                    % ", ".join("p%d %s NULL" % (i, c[0]) for i, c in enumerate(self.CASES)))
        try:
            cur.execute("INSERT INTO param_note VALUES (1, %s)" % ", ".join("?" for _ in self.CASES),
                        *[c[1] for c in self.CASES])
            row = cur.execute("SELECT * FROM param_note").fetchall()[0]
            for i, (declared, value) in enumerate(self.CASES):
                with self.subTest(declared=declared):
                    got = row[i + 1]
                    if isinstance(value, uuid.UUID):
                        got = uuid.UUID(str(got))

                    def equal():
                        self.assertEqual(got, value)
                    check(self, "param " + declared, equal)
        finally:
            cur.execute("DROP TABLE param_note")
            cn.close()


class OdbcManyAtOnce(unittest.TestCase):
    def test_fifty_logins_at_once(self):
        failures = []
        barrier = threading.Barrier(50)

        def one():
            try:
                barrier.wait(timeout=30)
                cn = connect()
                cn.cursor().execute("SELECT count(*) FROM faculty").fetchall()
                cn.close()
            except Exception as e:  # every failure is reported, not only the first
                failures.append(str(e))

        threads = [threading.Thread(target=one) for _ in range(50)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(timeout=120)
        self.assertEqual(failures, [])


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    # A test with failing subtests counts once.
    failed = len({test.id().split(" ")[0] for test, _ in result.failures + result.errors})
    print("%d passed, %d failed" % (result.testsRun - failed, failed))
    sys.exit(1 if failed else 0)
