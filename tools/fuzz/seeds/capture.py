#!/usr/bin/env python3
"""Captures what real drivers send to zelk-server, as seeds of the TDS fuzz target.

    capture.py --server BUILD/tools/tdsserver/zelk-server --demo-db BUILD/tools/zelk-demo-db
               --out tools/fuzz/seeds/tds

Makes a demo database, starts zelk-server on a free loopback port and a recording relay in
front of it, and drives the relay with FreeTDS (tsql, and its ODBC driver through pyodbc) and
tedious (capture_tedious.js, with tests/conformance's node_modules). Each connection's bytes
from the client are cut into messages by their packets: the pre-login and login together form
one seed (a connection's start), and every later request one seed of its own. Run by hand when
the drivers change; the seeds are kept in the repository.
"""

import argparse
import datetime
import decimal
import hashlib
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import uuid

LOGIN = ("zelk_petrova", "Kaf1Pass26")  # a working login of the demo database
LARGEST = 4096  # seeds longer than this are left out: the mutations cut inputs to it
HERE = os.path.dirname(os.path.abspath(__file__))


class Relay:
    """Forwards loopback connections to the server and keeps what each client sent."""

    def __init__(self, port):
        self.target = port
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        self.streams = []
        self.lock = threading.Lock()
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            client, _ = self.listener.accept()
            server = socket.create_connection(("127.0.0.1", self.target))
            sent = bytearray()
            with self.lock:
                self.streams.append(sent)
            threading.Thread(target=self.pump, args=(client, server, sent), daemon=True).start()
            threading.Thread(target=self.pump, args=(server, client, None), daemon=True).start()

    @staticmethod
    def pump(source, sink, record):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                if record is not None:
                    record.extend(data)
                sink.sendall(data)
        except OSError:
            pass
        for s in (source, sink):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def messages(stream):
    """The stream's messages, each the bytes of its packets as sent (an attention alone)."""
    out, current, at = [], bytearray(), 0
    while at + 8 <= len(stream):
        length = int.from_bytes(stream[at + 2:at + 4], "big")
        if length < 8 or at + length > len(stream):
            break
        packet = stream[at:at + length]
        at += length
        if packet[0] == 6:
            out.append(bytes(packet))
            continue
        current.extend(packet)
        if packet[1] & 1:
            out.append(bytes(current))
            current = bytearray()
    return out


def drive_freetds(port):
    conf = os.path.join(tempfile.mkdtemp(), "freetds.conf")
    with open(conf, "w") as f:
        f.write("[zelk]\n\thost = 127.0.0.1\n\tport = %d\n\ttds version = 7.4\n"
                "\tclient charset = UTF-8\n" % port)
    env = dict(os.environ, FREETDSCONF=conf)
    subprocess.run(["tsql", "-S", "zelk", "-U", LOGIN[0], "-P", LOGIN[1], "-D", "OLM"],
                   input="SELECT * FROM kafedra\ngo\nSELECT 1 / 0\ngo\n"
                         "BEGIN TRAN\ngo\nROLLBACK\ngo\nexit\n",
                   text=True, capture_output=True, env=env, timeout=60)

    import pyodbc
    text = ("DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=%d;DATABASE=OLM;UID=%s;PWD=%s;"
            "TDS_Version=7.4;ClientCharset=UTF-8" % ((port,) + LOGIN))
    cn = pyodbc.connect(text, autocommit=True, timeout=10)
    cur = cn.cursor()
    values = [1, -2**40, 2.5, decimal.Decimal("12345.6789"), decimal.Decimal("-0.01"),
              "Петрова", "x" * 5000, b"\x00\x01\xff", b"\xab" * 9000,
              datetime.datetime(2026, 12, 13, 10, 15, 7, 250000), datetime.date(2026, 12, 13),
              datetime.time(23, 59, 59), True, None, uuid.UUID(int=0x1234)]
    for v in values:
        try:
            cur.execute("SELECT ? AS v", v).fetchall()
        except pyodbc.Error:
            pass
    cur.execute("SELECT t_fio FROM t_fio WHERE id_teacher > ? AND t_fio LIKE ?", 1, "П%")
    cur.fetchall()
    try:
        cur.execute("{CALL SP_zelk_semester(?, ?, ?)}", 26, 1, 1).fetchall()
    except pyodbc.Error:
        pass
    cur.executemany("SELECT ? + 1", [(1,), (2,)])  # fast_executemany crashes the driver
    cn.close()
    cn = pyodbc.connect(text, autocommit=False, timeout=10)
    cur = cn.cursor()
    cur.execute("SELECT count(*) FROM Kafedra").fetchall()
    cn.commit()
    cur.execute("SELECT 1").fetchall()
    cn.rollback()
    cn.close()


def drive_tedious(port):
    node = shutil.which("node")
    if not node:
        sys.stderr.write("no node: tedious not captured\n")
        return
    env = dict(os.environ, ZELK_TDS_PORT=str(port), ZELK_TDS_USER=LOGIN[0],
               ZELK_TDS_PASSWORD=LOGIN[1],
               NODE_PATH=os.path.join(HERE, "..", "..", "..", "tests", "conformance",
                                      "node_modules"))
    subprocess.run([node, os.path.join(HERE, "capture_tedious.js")], env=env, timeout=120,
                   check=False)


def kind(message):
    names = {1: "batch", 3: "rpc", 6: "attention", 14: "transaction", 16: "login", 18: "prelogin"}
    return names.get(message[0], "type%d" % message[0])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--demo-db", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="zelk-capture-")
    subprocess.run([args.demo_db, work], check=True, stdout=subprocess.DEVNULL)
    log = open(os.path.join(work, "server.log"), "w+")
    server = subprocess.Popen([args.server, "--port", "0", os.path.join(work, "Data", "OLM.db")],
                              stdout=log, stderr=subprocess.STDOUT)
    try:
        port = None
        while port is None:
            time.sleep(0.1)
            log.seek(0)
            m = re.search(r"on 127\.0\.0\.1,(\d+)", log.read())
            port = m and int(m.group(1))
        seeds = {}
        for driver, drive in (("freetds", drive_freetds), ("tedious", drive_tedious)):
            relay = Relay(port)
            drive(relay.port)
            time.sleep(0.5)
            for stream in relay.streams:
                found = messages(bytes(stream))
                start = 0
                while start < len(found) and found[start][0] in (16, 18):
                    start += 1
                parts = [(driver + "-connect", b"".join(found[:start]))] if start else []
                parts += [(driver + "-" + kind(m), m) for m in found[start:]]
                for name, data in parts:
                    if 0 < len(data) <= LARGEST and data not in seeds.values():
                        digest = hashlib.sha1(data).hexdigest()[:8]
                        seeds["%s-%s.bin" % (name, digest)] = data
        os.makedirs(args.out, exist_ok=True)
        for name, data in sorted(seeds.items()):
            with open(os.path.join(args.out, name), "wb") as f:
                f.write(data)
        print("%d seeds in %s" % (len(seeds), args.out))
    finally:
        server.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
