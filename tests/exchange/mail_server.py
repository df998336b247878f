#!/usr/bin/env python3
"""Loopback mail servers for the package exchange tests, plain text only.

  mail_server.py smtp OUTFILE [drop]   receives one letter into OUTFILE;
                                       with "drop" closes the connection
                                       half-way through the letter
  mail_server.py pop3 FOLDER           serves FOLDER/*.eml in name order and
                                       writes the numbers deleted at QUIT to
                                       FOLDER/deleted

Prints the port it listens on (127.0.0.1), then serves until killed. The
last AUTH or PASS it saw goes to OUTFILE.auth / FOLDER/auth.
"""
import os
import socket
import sys
import threading


def smtp(conn, out, drop):
    conn.sendall(b"220 loopback ESMTP\r\n")
    reader = conn.makefile("rb")
    while True:
        line = reader.readline()
        if not line:
            return
        cmd = line.strip().upper()
        if cmd.startswith(b"EHLO") or cmd.startswith(b"HELO"):
            with open(out + ".helo", "wb") as f:
                f.write(line.strip())
            conn.sendall(b"250-loopback\r\n250-AUTH PLAIN\r\n250 8BITMIME\r\n")
        elif cmd.startswith(b"AUTH"):
            auth = line.strip()
            if len(auth.split()) < 3:
                conn.sendall(b"334 \r\n")
                auth += b" " + reader.readline().strip()
            with open(out + ".auth", "wb") as f:
                f.write(auth)
            conn.sendall(b"235 ok\r\n")
        elif cmd.startswith(b"MAIL") or cmd.startswith(b"RCPT"):
            with open(out + ".env", "ab") as f:
                f.write(line)
            conn.sendall(b"250 ok\r\n")
        elif cmd == b"DATA":
            conn.sendall(b"354 go on\r\n")
            body = b""
            while True:
                part = reader.readline()
                if not part:
                    return
                if drop and len(body) > 200:
                    conn.shutdown(socket.SHUT_RDWR)
                    conn.close()
                    return
                if part == b".\r\n":
                    break
                body += part
            with open(out, "wb") as f:
                f.write(body)
            conn.sendall(b"250 queued\r\n")
        elif cmd == b"QUIT":
            conn.sendall(b"221 bye\r\n")
            return
        else:
            conn.sendall(b"250 ok\r\n")


def pop3(conn, folder):
    names = sorted(n for n in os.listdir(folder) if n.endswith(".eml"))
    letters = [open(os.path.join(folder, n), "rb").read() for n in names]
    deleted = []
    conn.sendall(b"+OK loopback\r\n")
    reader = conn.makefile("rb")
    while True:
        line = reader.readline()
        if not line:
            return  # dropped: nothing is deleted
        parts = line.strip().split()
        cmd = parts[0].upper() if parts else b""
        if cmd == b"CAPA":
            conn.sendall(b"+OK\r\nUSER\r\n.\r\n")
        elif cmd == b"USER":
            conn.sendall(b"+OK\r\n")
        elif cmd == b"PASS":
            with open(os.path.join(folder, "auth"), "wb") as f:
                f.write(line.strip())
            conn.sendall(b"+OK\r\n")
        elif cmd == b"STAT":
            conn.sendall(b"+OK %d %d\r\n" % (len(letters), sum(map(len, letters))))
        elif cmd == b"LIST" and len(parts) == 1:
            out = b"+OK\r\n" + b"".join(b"%d %d\r\n" % (i + 1, len(m)) for i, m in enumerate(letters)) + b".\r\n"
            conn.sendall(out)
        elif cmd == b"RETR":
            m = letters[int(parts[1]) - 1]
            stuffed = b"\r\n".join((b"." + l if l.startswith(b".") else l) for l in m.split(b"\r\n"))
            if not stuffed.endswith(b"\r\n"):
                stuffed += b"\r\n"
            conn.sendall(b"+OK\r\n" + stuffed + b".\r\n")
        elif cmd == b"DELE":
            deleted.append(int(parts[1]))
            conn.sendall(b"+OK\r\n")
        elif cmd == b"QUIT":
            with open(os.path.join(folder, "deleted"), "w") as f:
                f.write(" ".join(map(str, deleted)))
            conn.sendall(b"+OK bye\r\n")
            return
        else:
            conn.sendall(b"-ERR unknown\r\n")


def main():
    kind, target = sys.argv[1], sys.argv[2]
    drop = len(sys.argv) > 3 and sys.argv[3] == "drop"
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(5)
    print(server.getsockname()[1], flush=True)
    while True:
        conn, _ = server.accept()
        handler = smtp if kind == "smtp" else pop3
        args = (conn, target, drop) if kind == "smtp" else (conn, target)

        def run(args=args):
            try:
                handler(*args)
            finally:
                try:
                    args[0].close()
                except OSError:
                    pass

        threading.Thread(target=run, daemon=True).start()


if __name__ == "__main__":
    main()
