#!/usr/bin/env python3
"""A static HTTPS server on 127.0.0.1 for the Windows HTTPS check (tests/windows/windows_test.sh).

Usage: tls_server.py CERT.pem KEY.pem FOLDER
Serves FOLDER over TLS with the given certificate on a free port of 127.0.0.1, prints the port on
the first line of stdout once it listens, and serves until it is stopped.
"""
import functools
import http.server
import ssl
import sys


def main(cert, key, folder):
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
