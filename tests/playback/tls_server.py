#!/usr/bin/env python3
"""An HTTPS server on 127.0.0.1 whose certificate is self-signed, for the
test that a certificate which does not verify is refused.

    tls_server.py start <folder> <file>   listens, writes <folder>/port.txt and
                                          <folder>/cert.pem, returns; answers
                                          every request with the file
    tls_server.py stop <folder>           ends the server started there
"""
import os
import signal
import socket
import ssl
import subprocess
import sys
import threading
import time


def serve(folder, body_file):
    cert = os.path.join(folder, "cert.pem")
    key = os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                    "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(body_file, "rb") as f:
        body = f.read()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    with open(os.path.join(folder, "pid.txt"), "w") as f:
        f.write(str(os.getpid()))
    with open(os.path.join(folder, "port.txt.tmp"), "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.replace(os.path.join(folder, "port.txt.tmp"), os.path.join(folder, "port.txt"))

    def answer(conn):
        try:
            with context.wrap_socket(conn, server_side=True) as tls:
                tls.settimeout(10)
                tls.recv(4096)
                tls.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n" + body)
        except (OSError, ssl.SSLError):
            pass

    while True:
        conn, _ = listener.accept()
        threading.Thread(target=answer, args=(conn,), daemon=True).start()


def main():
    command, folder = sys.argv[1], sys.argv[2]
    body_file = sys.argv[3] if len(sys.argv) > 3 else os.devnull
    os.makedirs(folder, exist_ok=True)
    port_file = os.path.join(folder, "port.txt")
    if command == "start":
        stop(folder)
        if os.path.exists(port_file):
            os.remove(port_file)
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
