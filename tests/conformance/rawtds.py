"""A bare TDS 7.4 client for what no driver lets a test do on purpose: end a request with the
ignore bit, or set a packet status bit by hand. Pre-login without encryption, login, and
requests and answers as whole messages."""

import socket
import struct

SQL_BATCH = 1
LOGIN7 = 16
PRELOGIN = 18
TABULAR = 4

EOM = 0x01
IGNORE = 0x02
RESET_CONNECTION = 0x08

TOKEN_DONE = 0xFD
DONE_ATTENTION = 0x20


def _scramble(password):
    out = bytearray()
    for b in password.encode("utf-16-le"):
        out.append((((b << 4) & 0xF0) | (b >> 4)) ^ 0xA5)
    return bytes(out)


def all_headers():
    # The transaction descriptor header alone: no transaction, one outstanding request.
    header = struct.pack("<IHQI", 18, 2, 0, 1)
    return struct.pack("<I", 4 + len(header)) + header


class RawTds:
    def __init__(self, host, port, timeout=10):
        self.sock = socket.create_connection((host, int(port)), timeout=timeout)

    def close(self):
        self.sock.close()

    def send(self, kind, body, status=EOM, packet_size=4096):
        room = packet_size - 8
        chunks = [body[i:i + room] for i in range(0, len(body), room)] or [b""]
        for n, chunk in enumerate(chunks):
            last = n == len(chunks) - 1
            flags = status if last else status & ~(EOM | IGNORE)
            self.sock.sendall(struct.pack(">BBHHBB", kind, flags, len(chunk) + 8, 0, (n + 1) % 256, 0)
                              + chunk)

    def receive(self):
        """The body of the server's next whole message."""
        body = b""
        while True:
            header = self._exactly(8)
            kind, status, length = struct.unpack(">BBH", header[:4])
            body += self._exactly(length - 8)
            if status & EOM:
                return body

    def _exactly(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise ConnectionError("the server closed the connection")
            data += chunk
        return data

    def login(self, user, password, database, tds_version=0x74000004):
        # Pre-login: version and "encryption off".
        options = [(0, struct.pack(">IH", 0x0F000000, 0)), (1, b"\x00")]
        offset = len(options) * 5 + 1
        table, data = b"", b""
        for option, value in options:
            table += struct.pack(">BHH", option, offset + len(data), len(value))
            data += value
        self.send(PRELOGIN, table + b"\xff" + data)
        self.receive()

        texts = [("host", "conformance"), ("user", user), ("password", None), ("app", "rawtds"),
                 ("server", "127.0.0.1"), ("extension", ""), ("library", "rawtds"),
                 ("language", ""), ("database", database)]
        fixed_size = 94
        variable = b""
        pairs = b""
        for name, text in texts:
            encoded = _scramble(password) if name == "password" else text.encode("utf-16-le")
            chars = len(password) if name == "password" else len(text)
            pairs += struct.pack("<HH", fixed_size + len(variable), chars)
            variable += encoded
        # client id (6), SSPI, attach file, change password, long SSPI length
        pairs_full = pairs[:4 * 9] + b"\x00" * 6 + struct.pack("<HHHHHHI", fixed_size + len(variable), 0,
                                                                    fixed_size + len(variable), 0,
                                                                    fixed_size + len(variable), 0, 0)
        head = struct.pack("<IIIIII", 0, tds_version, 4096, 7, 0, 0)
        head += bytes([0xE0, 0x03, 0x00, 0x00]) + struct.pack("<iI", 0, 0x0409)
        body = head + pairs_full + variable
        body = struct.pack("<I", len(body)) + body[4:]
        self.send(LOGIN7, body)
        return self.receive()

    def batch(self, sql, status=EOM):
        self.send(SQL_BATCH, all_headers() + sql.encode("utf-16-le"), status)


def ends_with_attention_ack(body):
    """Whether an answer is a DONE that acknowledges a cancel."""
    return len(body) >= 13 and body[-13] == TOKEN_DONE and struct.unpack("<H", body[-12:-10])[0] & DONE_ATTENTION


def has_error(body, number):
    return b"\xaa" in body and struct.pack("<I", number) in body
