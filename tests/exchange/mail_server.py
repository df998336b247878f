#!/usr/bin/env python3
"""Loopback mail servers for the package exchange tests, plain text only.

  mail_server.py smtp OUTFILE [drop|trickle|late|slow|greeting]
      receives one letter into OUTFILE; "drop" closes the connection
      half-way through the letter, "trickle" sends its answer to the letter
      one byte every 0.4 s, "late" does so too after answering MAIL FROM
      only 2.5 s after it came, "slow" sends that answer one byte every 10 s
      and "greeting" its greeting
  mail_server.py pop3 FOLDER [many]
      serves FOLDER/*.eml in name order (their names are their unique ids)
      and writes the numbers deleted at QUIT to FOLDER/deleted; every
      command goes to FOLDER/commands. A letter misbehaves by its name:
      *.trickle.eml is sent one byte every 0.4 s, *.silent.eml never, and
      *.cut.eml without its closing "." before the connection closes. "many"
      claims 2,000,000 letters, each a plain one made on request.

Prints the port it listens on (127.0.0.1), then serves until killed. The
last AUTH or PASS it saw goes to OUTFILE.auth / FOLDER/auth.
"""
import os
import socket
import sys
import threading
import time


def trickle(conn, data, gap=0.4):
    for i in range(len(data)):
        conn.sendall(data[i:i + 1])
        time.sleep(gap)


def smtp(conn, out, mode):
    if mode == "greeting":
        trickle(conn, b"220 loopback ESMTP\r\n", 10)
    else:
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
            if mode == "late" and cmd.startswith(b"MAIL"):
                time.sleep(2.5)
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
                if mode == "drop" and len(body) > 200:
                    conn.shutdown(socket.SHUT_RDWR)
                    conn.close()
                    return
                if part == b".\r\n":
                    break
                body += part
            with open(out, "wb") as f:
                f.write(body)
            if mode in ("trickle", "late"):
                trickle(conn, b"250 queued" + b"." * 1000 + b"\r\n")
            if mode == "slow":
                trickle(conn, b"250 queued" + b"." * 1000 + b"\r\n", 10)
            conn.sendall(b"250 queued\r\n")
        elif cmd == b"QUIT":
            conn.sendall(b"221 bye\r\n")
            return
        else:
            conn.sendall(b"250 ok\r\n")


MANY = 2000000


def pop3(conn, folder, mode):
    if mode == "many":
        names = []
        count = MANY
    else:
        names = sorted(n for n in os.listdir(folder) if n.endswith(".eml"))
        count = len(names)

    def letter(number):
        if mode == "many":
            return b"From: Someone <x@y.z>\r\nSubject: %d\r\n\r\nJust text.\r\n" % number
        return open(os.path.join(folder, names[number - 1]), "rb").read()

    def uid(number):
        return b"many-%d" % number if mode == "many" else names[number - 1].encode()

    deleted = []
    conn.sendall(b"+OK loopback\r\n")
    reader = conn.makefile("rb")
    while True:
        line = reader.readline()
        if not line:
            return  # dropped: nothing is deleted
        parts = line.strip().split()
        cmd = parts[0].upper() if parts else b""
        if cmd != b"PASS":
            with open(os.path.join(folder, "commands"), "ab") as f:
                f.write(line.strip() + b"\n")
        if cmd == b"CAPA":
            conn.sendall(b"+OK\r\nUSER\r\nUIDL\r\n.\r\n")
        elif cmd == b"USER":
            conn.sendall(b"+OK\r\n")
        elif cmd == b"PASS":
            with open(os.path.join(folder, "auth"), "wb") as f:
                f.write(line.strip())
            conn.sendall(b"+OK\r\n")
        elif cmd == b"STAT":
            conn.sendall(b"+OK %d %d\r\n" % (count, count * 100))
        elif cmd == b"LIST" and len(parts) == 1:
            conn.sendall(b"+OK\r\n")
            for i in range(count):
                conn.sendall(b"%d %d\r\n" % (i + 1, len(letter(i + 1))))
            conn.sendall(b".\r\n")
        elif cmd == b"UIDL" and len(parts) == 2:
            conn.sendall(b"+OK %d %s\r\n" % (int(parts[1]), uid(int(parts[1]))))
        elif cmd == b"RETR":
            number = int(parts[1])
            name = names[number - 1] if names else ""
            m = letter(number)
            stuffed = b"\r\n".join((b"." + l if l.startswith(b".") else l) for l in m.split(b"\r\n"))
            if not stuffed.endswith(b"\r\n"):
                stuffed += b"\r\n"
            if name.endswith(".silent.eml"):
                conn.sendall(b"+OK\r\n")
                time.sleep(3600)
            elif name.endswith(".trickle.eml"):
                trickle(conn, b"+OK\r\n" + stuffed + b".\r\n")
            elif name.endswith(".cut.eml"):
                conn.sendall(b"+OK\r\n" + stuffed[: len(stuffed) // 2])
                conn.shutdown(socket.SHUT_RDWR)
                return
            else:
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
    mode = sys.argv[3] if len(sys.argv) > 3 else ""
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(5)
    print(server.getsockname()[1], flush=True)
    while True:
        conn, _ = server.accept()
        handler = smtp if kind == "smtp" else pop3
        args = (conn, target, mode)

        def run(args=args):
            try:
                handler(*args)
            except OSError:
                pass  # the client went away
            finally:
                try:
                    args[0].close()
                except OSError:
                    pass

        threading.Thread(target=run, daemon=True).start()


if __name__ == "__main__":
    main()
