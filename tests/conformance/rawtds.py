"""A bare TDS 7.4 client for what no driver lets a test do on purpose: end a request with the
ignore bit, or set a packet status bit by hand. Pre-login without encryption, login, and
requests and answers as whole messages."""

import socket
import struct

SQL_BATCH = 1
RPC = 3
LOGIN7 = 16
PRELOGIN = 18
TABULAR = 4

EOM = 0x01
IGNORE = 0x02
RESET_CONNECTION = 0x08

TOKEN_DONE = 0xFD
DONE_ATTENTION = 0x20
TOKEN_ERROR = 0xAA
TOKEN_RETURNVALUE = 0xAC

# System procedures an RPC names by number.
SP_EXECUTESQL = 10
SP_PREPARE = 11
SP_EXECUTE = 12
SP_UNPREPARE = 15

# The collation an nvarchar parameter carries (Latin1_General_CI_AS).
_COLLATION = b"\x09\x04\xd0\x00\x34"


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

    def prelogin(self):
        # Pre-login: version and "encryption off".
        options = [(0, struct.pack(">IH", 0x0F000000, 0)), (1, b"\x00")]
        offset = len(options) * 5 + 1
        table, data = b"", b""
        for option, value in options:
            table += struct.pack(">BHH", option, offset + len(data), len(value))
            data += value
        self.send(PRELOGIN, table + b"\xff" + data)
        return self.receive()

    def login(self, user, password, database, tds_version=0x74000004):
        self.prelogin()
        self.send(LOGIN7, login7_body(user, password, database, tds_version))
        return self.receive()

    def rpc(self, procedure, params=()):
        """Calls a procedure by name or a system procedure by number; params are (name, value,
        output) with int, None (an int NULL) or str values."""
        self.send(RPC, rpc_body(procedure, params))

    def closed(self):
        """Whether the server has closed the connection: reads (and drops) whatever it sent
        until the end, within the socket's timeout."""
        try:
            while self.sock.recv(65536):
                pass
            return True
        except (ConnectionResetError, BrokenPipeError):
            return True
        except socket.timeout:
            return False

    def batch(self, sql, status=EOM):
        self.send(SQL_BATCH, all_headers() + sql.encode("utf-16-le"), status)


def login7_body(user, password, database, tds_version=0x74000004):
    """A LOGIN7 message: the fixed part, the offset and length pairs, the texts."""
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
    return body


def ends_with_attention_ack(body):
    """Whether an answer is a DONE that acknowledges a cancel."""
    return len(body) >= 13 and body[-13] == TOKEN_DONE and struct.unpack("<H", body[-12:-10])[0] & DONE_ATTENTION


def has_error(body, number):
    return b"\xaa" in body and struct.pack("<I", number) in body


def rpc_body(procedure, params=()):
    body = all_headers()
    if isinstance(procedure, int):
        body += struct.pack("<HH", 0xFFFF, procedure)
    else:
        body += struct.pack("<H", len(procedure)) + procedure.encode("utf-16-le")
    body += struct.pack("<H", 0)
    for name, value, output in params:
        body += struct.pack("<B", len(name)) + name.encode("utf-16-le") + bytes([1 if output else 0])
        if value is None or isinstance(value, int):
            body += bytes([0x26, 4]) + (b"\x00" if value is None else struct.pack("<Bi", 4, value))
        else:
            data = value.encode("utf-16-le")
            body += bytes([0xE7]) + struct.pack("<H", 8000) + _COLLATION
            body += struct.pack("<H", len(data)) + data
    return body


def errors(body):
    """The (number, text) of each error in an answer."""
    found = []
    at = body.find(bytes([TOKEN_ERROR]))
    while at >= 0:
        try:
            length, number, state, severity, chars = struct.unpack("<HiBBH", body[at + 1:at + 11])
            text = body[at + 11:at + 11 + chars * 2].decode("utf-16-le")
            if at + 3 + length <= len(body) and 11 + chars * 2 <= length + 3:
                found.append((number, text))
        except (struct.error, UnicodeDecodeError):
            pass
        at = body.find(bytes([TOKEN_ERROR]), at + 1)
    return found


def returned_ints(body):
    """The int output parameters an answer returns, by name."""
    values = {}
    at = body.find(bytes([TOKEN_RETURNVALUE]))
    while at >= 0:
        try:
            chars = body[at + 3]
            name = body[at + 4:at + 4 + chars * 2].decode("utf-16-le")
            rest = at + 4 + chars * 2 + 1 + 4 + 2
            if body[rest] == 0x26 and body[rest + 2] == 4:
                values[name] = struct.unpack("<i", body[rest + 3:rest + 7])[0]
        except (IndexError, UnicodeDecodeError, struct.error):
            pass
        at = body.find(bytes([TOKEN_RETURNVALUE]), at + 1)
    return values
