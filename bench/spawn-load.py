#!/usr/bin/env python3
"""Starts N sleeping processes that hold M sockets in all on loopback addresses, prints "ready",
and keeps them until it is sent SIGTERM or SIGINT. Usage: spawn-load.py N M"""
import os
import signal
import socket
import sys

from children import stop_and_exit


def main():
    count, sockets = int(sys.argv[1]), int(sys.argv[2])
    children = []
    for i in range(count):
        share = sockets // count + (1 if i < sockets % count else 0)
        pid = os.fork()
        if pid == 0:
            held = []
            for j in range(share):
                kind = socket.SOCK_STREAM if j % 2 == 0 else socket.SOCK_DGRAM
                s = socket.socket(socket.AF_INET, kind)
                s.bind(("127.%d.%d.%d" % (1 + i // 65536, (i // 256) % 256, i % 256 or 1), 0))
                if kind == socket.SOCK_STREAM:
                    s.listen()
                held.append(s)
            signal.signal(signal.SIGTERM, signal.SIG_DFL)
            while True:
                signal.pause()
        children.append(pid)

    def stop(*_):
        stop_and_exit(children)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    print("ready", flush=True)
    while True:
        signal.pause()


if __name__ == "__main__":
    main()
