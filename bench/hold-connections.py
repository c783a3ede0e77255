#!/usr/bin/env python3
# Holds N established TCP connections on 127.0.0.1 (both ends here, so 2N sockets) until standard
# input closes, the process that started it ends, a signal arrives or the time limit passes.
# Prints "ready N" once every connection is up. Each worker process holds at most PER_WORKER
# connections and raises its own descriptor limit to fit them; listeners are spread so no
# destination runs out of ephemeral ports.
# Usage: bench/hold-connections.py N [LIMIT_SECONDS]
import os
import resource
import select
import signal
import socket
import struct
import sys
import time

from children import stop_and_exit

PER_WORKER = 8000
PER_LISTENER = 20000  # well inside the ephemeral port range towards one destination


def raise_limit(needed):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft >= needed:
        return
    if hard != resource.RLIM_INFINITY and hard < needed:
        try:  # root may raise the hard limit too
            resource.setrlimit(resource.RLIMIT_NOFILE, (needed, needed))
            return
        except (ValueError, OSError):
            sys.exit(f"hold-connections: {needed} descriptors needed, the hard limit is {hard}")
    resource.setrlimit(resource.RLIMIT_NOFILE, (needed, hard))


def worker(count, ready):
    raise_limit(2 * count + 64)
    held = []
    listeners = []
    made = 0
    while made < count:
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1024)
        listeners.append(listener)
        target = listener.getsockname()
        for _ in range(min(PER_LISTENER, count - made)):
            client = socket.create_connection(target, timeout=30)
            # Closed with a reset: no time-wait entries left behind for a minute.
            client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            server, _ = listener.accept()
            held += (client, server)
            made += 1
    os.write(ready, b"r")
    while True:
        signal.pause()


def main():
    count = int(sys.argv[1])
    limit = float(sys.argv[2]) if len(sys.argv) > 2 else 1800
    parent = os.getppid()
    started = time.monotonic()
    workers = []

    def stop(*_):
        stop_and_exit(workers, signal.SIGKILL)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    signal.signal(signal.SIGHUP, stop)
    ready_read, ready_write = os.pipe()
    left = count
    while left > 0:
        share = min(PER_WORKER, left)
        pid = os.fork()
        if pid == 0:
            os.close(ready_read)
            signal.signal(signal.SIGTERM, signal.SIG_DFL)
            signal.signal(signal.SIGINT, signal.SIG_DFL)
            signal.signal(signal.SIGHUP, signal.SIG_DFL)
            try:
                worker(share, ready_write)
            finally:
                os._exit(1)
        workers.append(pid)
        left -= share
    os.close(ready_write)
    up = 0
    while up < len(workers):
        if time.monotonic() - started > limit:
            stop()
        readable, _, _ = select.select([ready_read], [], [], 1)
        if readable:
            up += len(os.read(ready_read, 64))
        elif any(os.waitpid(pid, os.WNOHANG)[0] for pid in workers):
            print("hold-connections: a worker failed to open its connections", file=sys.stderr)
            stop()
    print("ready", count, flush=True)
    while time.monotonic() - started < limit and os.getppid() == parent:
        readable, _, _ = select.select([sys.stdin], [], [], 1)
        if readable and not os.read(sys.stdin.fileno(), 4096):
            break
    stop()


main()
