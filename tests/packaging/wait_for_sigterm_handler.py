"""Waits until a process catches SIGTERM (its handler is installed), or fails when it ends."""
import sys, time

pid = int(sys.argv[1])
deadline = time.monotonic() + 120
while True:
    try:
        with open(f"/proc/{pid}/status") as status:
            fields = dict(line.split(":", 1) for line in status if ":" in line)
        caught = int(fields["SigCgt"].strip(), 16)
        ended = fields["State"].strip().startswith(("Z", "X"))
    except (FileNotFoundError, ProcessLookupError):
        ended = True
    if ended:
        sys.exit(f"process {pid} ended before it caught SIGTERM")
    if caught & (1 << (15 - 1)):
        break
    if time.monotonic() > deadline:
        sys.exit(f"process {pid} did not catch SIGTERM in time")
    time.sleep(0.02)
