#!/usr/bin/env python3
"""An HTTPS server on 127.0.0.1 whose certificate is self-signed, for the
tests of secure streams and web requests (and that a certificate which does
not verify is refused).

    tls_server.py start <folder> <file>   listens, writes <folder>/port.txt and
                                          <folder>/cert.pem, returns; answers
                                          every request with the file, or by
                                          the routes a test wrote; answers the
                                          same on <folder>/other-port.txt with
                                          other-cert.pem, made for the name
                                          "other.invalid"
    tls_server.py stop <folder>           ends the server started there

Routes: <folder>/routes.txt, read at each request, holds records of
"<target> <status> <header bytes> <body bytes>\n" followed by that many bytes
of header lines (each ending in CRLF) and of body. A request whose target is
routed gets that answer; any other gets the file. Every request head is
appended to <folder>/requests.log.
"""
import os
import signal
import socket
import ssl
import subprocess
import sys
import threading
import time


def listen_with_certificate(folder, prefix, name):
    """A listener on 127.0.0.1 whose TLS context has a new self-signed
    certificate for name, written as <prefix>cert.pem."""
    cert = os.path.join(folder, prefix + "cert.pem")
    key = os.path.join(folder, prefix + "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                    "-out", cert, "-days", "2", "-subj", "/CN=" + name],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    return listener, context


def serve(folder, body_file):
    listener, context = listen_with_certificate(folder, "", "127.0.0.1")
    # The same answers from a second port, whose certificate names another
    # host: a client that checks the name refuses it.
    other_listener, other_context = listen_with_certificate(folder, "other-", "other.invalid")
    with open(body_file, "rb") as f:
        body = f.read()
    with open(os.path.join(folder, "pid.txt"), "w") as f:
        f.write(str(os.getpid()))
    with open(os.path.join(folder, "other-port.txt"), "w") as f:
        f.write(str(other_listener.getsockname()[1]))
    with open(os.path.join(folder, "port.txt.tmp"), "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.replace(os.path.join(folder, "port.txt.tmp"), os.path.join(folder, "port.txt"))

    def answer(conn, context):
        try:
            with context.wrap_socket(conn, server_side=True) as tls:
                tls.settimeout(10)
                head = b""
                while b"\r\n\r\n" not in head and len(head) < 65536:
                    data = tls.recv(4096)
                    if not data:
                        break
                    head += data
                head = head.split(b"\r\n\r\n")[0] + b"\r\n\r\n"
                with open(os.path.join(folder, "requests.log"), "ab") as log:
                    log.write(head)
                parts = head.split(b" ")
                target = parts[1] if len(parts) > 2 else b""
                route = routes(folder).get(target)
                if route is None:
                    tls.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n" + body)
                else:
                    status, headers, content = route
                    tls.sendall(b"HTTP/1.0 %d Answer\r\n" % status + headers +
                                b"Content-Length: %d\r\n\r\n" % len(content) + content)
        except (OSError, ssl.SSLError, ValueError):
            pass

    def accept(listener, context):
        while True:
            conn, _ = listener.accept()
            threading.Thread(target=answer, args=(conn, context), daemon=True).start()

    threading.Thread(target=accept, args=(other_listener, other_context), daemon=True).start()
    accept(listener, context)


def routes(folder):
    try:
        with open(os.path.join(folder, "routes.txt"), "rb") as f:
            data = f.read()
    except OSError:
        return {}
    found = {}
    pos = 0
    while pos < len(data):
        end = data.index(b"\n", pos)
        target, status, header_bytes, body_bytes = data[pos:end].split(b" ")
        pos = end + 1
        headers = data[pos:pos + int(header_bytes)]
        pos += int(header_bytes)
        found[target] = (int(status), headers, data[pos:pos + int(body_bytes)])
        pos += int(body_bytes)
    return found


def main():
    command, folder = sys.argv[1], sys.argv[2]
    body_file = sys.argv[3] if len(sys.argv) > 3 else os.devnull
    os.makedirs(folder, exist_ok=True)
    port_file = os.path.join(folder, "port.txt")
    if command == "start":
        stop(folder)
        for name in ("port.txt", "other-port.txt", "routes.txt", "requests.log"):
            if os.path.exists(os.path.join(folder, name)):
                os.remove(os.path.join(folder, name))
        if os.fork() == 0:
            os.setsid()
            sys.stdin.close()
            devnull = os.open(os.devnull, os.O_RDWR)
            os.dup2(devnull, 1)
            os.dup2(devnull, 2)
            serve(folder, body_file)
            os._exit(0)
        for _ in range(200):
            if os.path.exists(port_file):
                return 0
            time.sleep(0.05)
        print("the TLS test server did not start", file=sys.stderr)
        return 1
    if command == "stop":
        stop(folder)
        return 0
    return 2


def stop(folder):
    try:
        with open(os.path.join(folder, "pid.txt")) as f:
            os.kill(int(f.read()), signal.SIGTERM)
    except (OSError, ValueError):
        pass


if __name__ == "__main__":
    sys.exit(main())
