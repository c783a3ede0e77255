#!/usr/bin/env python3
"""Starts N short processes a second (each /bin/sleep 0.3, as a parallel build starts short
compilers), prints "ready" once the first ones run, and keeps on until SIGTERM or SIGINT.
Usage: churn-load.py N"""
import os
import signal
import sys
import time


def main():
    rate = float(sys.argv[1])
    sleep = "/bin/sleep"
    period = 1.0 / rate
    running = True

    def stop(*_):
        nonlocal running
        running = False

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    # The kernel reaps the children as they end, as a build's make does at once: reaped by this
    # loop, a busy machine left thousands of exited children waiting at moments, a machine the
    # tools compared would each see differently.
    signal.signal(signal.SIGCHLD, signal.SIG_IGN)
    # Starts on a fixed schedule, so a late start is caught up instead of lowering the rate.
    due = time.monotonic()
    announced = False
    while running:
        now = time.monotonic()
        while due <= now and running:
            try:
                os.posix_spawn(sleep, [sleep, "0.3"], os.environ)
            except OSError:
                pass
            due += period
        while True:  # reap whatever has ended, without waiting
            try:
                pid, _ = os.waitpid(-1, os.WNOHANG)
            except ChildProcessError:
                break
            if pid == 0:
                break
        if not announced:
            print("ready", flush=True)
            announced = True
        time.sleep(max(0.0, min(period, due - time.monotonic())))
    while True:
        try:
            os.waitpid(-1, 0)
        except ChildProcessError:
            break


if __name__ == "__main__":
    main()
