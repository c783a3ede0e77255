# Shared by the load helpers of bench/: ending the worker processes they forked.
import os
import signal
import sys


def stop_and_exit(children, sig=signal.SIGTERM):
    """Sends `sig` to every child, reaps them all and exits."""
    for pid in children:
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            pass
    for pid in children:
        try:
            os.waitpid(pid, 0)
        except ChildProcessError:
            pass
    sys.exit(0)
