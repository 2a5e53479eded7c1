#!/usr/bin/env python3
"""A rogue PostgreSQL server for the tests of the server driver's TLS rules.

    rogue_server.py PORT_FILE LOG_FILE CERTIFICATE KEY

It listens on 127.0.0.1 at a free port, which it writes into PORT_FILE, and answers every
client as a server that wants its password in clear text would: it accepts TLS with the given
(self-signed) certificate when the client asks for it, reads the startup packet, asks for a
clear-text password and writes everything it is sent into LOG_FILE, one line per event.
It runs until it is killed.
"""
import socket
import ssl
import struct
import sys

SSL_REQUEST = 80877103
CLEARTEXT_PASSWORD = 3


def receive(conn, count):
    data = b""
    while len(data) < count:
        part = conn.recv(count - len(data))
        if not part:
            raise EOFError("the client closed the connection")
        data += part
    return data


def serve(conn, context, log):
    length, code = struct.unpack("!ii", receive(conn, 8))
    if code == SSL_REQUEST:
        conn.sendall(b"S")
        conn = context.wrap_socket(conn, server_side=True)
        log.write(b"tls\n")
        length = struct.unpack("!i", receive(conn, 4))[0]
        receive(conn, length - 4)
    else:
        receive(conn, length - 8)
    log.write(b"startup\n")
    conn.sendall(b"R" + struct.pack("!ii", 8, CLEARTEXT_PASSWORD))
    log.write(b"asked for the password\n")
    answer = conn.recv(4096)
    log.write(b"received " + answer + b"\n")
    return conn


def main():
    port_file, log_file, certificate, key = sys.argv[1:5]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    with open(log_file, "ab", buffering=0) as log:
        with open(port_file, "w") as port:
            port.write(str(listener.getsockname()[1]))
        while True:
            conn, _ = listener.accept()
            log.write(b"connection\n")
            try:
                conn = serve(conn, context, log)
            except Exception as e:  # a client that gives up is what the tests want to see
                log.write(b"ended: " + str(e).encode() + b"\n")
            finally:
                conn.close()


if __name__ == "__main__":
    main()
