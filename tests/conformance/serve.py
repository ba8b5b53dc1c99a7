#!/usr/bin/env python3
"""Runs one conformance suite against a zelk-server of its own.

    serve.py --server BUILD/tools/tdsserver/zelk-server --demo-db BUILD/tools/zelk-demo-db
             -- COMMAND [ARGS...]

Makes a fresh demo database in a temporary folder, starts zelk-server on a free loopback port
(port 0: the server picks one and prints it), runs COMMAND with the server's address and the
demo's working login in the environment (ZELK_TDS_HOST, ZELK_TDS_PORT, ZELK_TDS_DATABASE,
ZELK_TDS_USER, ZELK_TDS_PASSWORD, ZELK_TDS_SERVER_LOG, and the two programs for a suite that
starts servers of its own), stops the server and exits with the suite's status. Every
connection stays on 127.0.0.1; the suite's run is bounded by --timeout.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The demo university's working login of its administrator (server/demo/06_users.sql): a
# fixture of the demo database, not a secret.
DEMO_LOGIN = ("zelk_admin", "AdmPass26")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--demo-db", required=True)
    parser.add_argument("--timeout", type=int, default=600)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no suite to run")

    work = tempfile.mkdtemp(prefix="zelk-conformance-")
    server = None
    try:
        subprocess.run([args.demo_db, work], check=True, stdout=subprocess.DEVNULL, timeout=120)
        database = os.path.join(work, "Data", "OLM.db")
        log_path = os.path.join(work, "server.log")
        log = open(log_path, "w+")
        server = subprocess.Popen([args.server, "--port", "0", database], stdout=log,
                                  stderr=subprocess.STDOUT)
        port = None
        deadline = time.monotonic() + 30
        while port is None and time.monotonic() < deadline:
            log.flush()
            with open(log_path) as f:
                m = re.search(r"on 127\.0\.0\.1,(\d+)", f.read())
            if m:
                port = m.group(1)
            elif server.poll() is not None:
                break
            else:
                time.sleep(0.05)
        if port is None:
            sys.stderr.write("zelk-server did not start:\n" + open(log_path).read())
            return 1
        env = dict(os.environ)
        env.update({
            "ZELK_TDS_HOST": "127.0.0.1",
            "ZELK_TDS_PORT": port,
            "ZELK_TDS_DATABASE": "OLM",
            "ZELK_TDS_USER": DEMO_LOGIN[0],
            "ZELK_TDS_PASSWORD": DEMO_LOGIN[1],
            "ZELK_TDS_SERVER_LOG": log_path,
            "ZELK_TDS_WORK": work,
            # For a suite that starts servers of its own, with options of its own.
            "ZELK_TDS_SERVER_PROGRAM": os.path.abspath(args.server),
            "ZELK_TDS_DEMO_DB_PROGRAM": os.path.abspath(args.demo_db),
        })
        try:
            return subprocess.run(command, env=env, timeout=args.timeout).returncode
        except subprocess.TimeoutExpired:
            sys.stderr.write("the suite did not end within %d s\n" % args.timeout)
            return 1
    finally:
        if server is not None and server.poll() is None:
            server.send_signal(signal.SIGTERM)
            try:
                server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
