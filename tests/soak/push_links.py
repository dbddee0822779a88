#!/usr/bin/env python3
"""Hands links to a running Parvola instance over its local socket, the way a
second launch does: one connection per link, a 4-byte big-endian length, the
link in UTF-8, then one acknowledgement byte (0x06) back, which the launch
confirms with one byte (0x04) before it hangs up.

    push_links.py SOCKET --count N [--home] [--interval S] [--deadline S]
    push_links.py SOCKET --link parvola://space/<uuid>

With --count, pushes N space links with fresh UUIDs, one after the other,
each followed by a link to the welcome page with --home (so that every
space page is left and a new one made), waiting --interval seconds after
each hand-over. Prints one line of figures: hand-overs, acknowledged, not
acknowledged, seconds taken. Stops at the deadline (seconds in all) even if
links remain. Exits non-zero when a link was not acknowledged or the
deadline cut the run short.
"""

import argparse
import socket
import struct
import sys
import time
import uuid

ACK = b"\x06"
CONFIRM = b"\x04"


def hand_over(path: str, link: bytes, timeout: float) -> bool:
    """One hand-over; True when the instance acknowledged it."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(timeout)
        try:
            s.connect(path)
            s.sendall(struct.pack(">I", len(link)) + link)
            answer = s.recv(1)
            if answer != ACK:
                return False
            s.sendall(CONFIRM)
        except OSError:
            return False
        return True


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("socket")
    parser.add_argument("--count", type=int, default=0)
    parser.add_argument("--link")
    parser.add_argument("--prefix", default="parvola://space/")
    parser.add_argument("--home", action="store_true", help="a welcome link after each space link")
    parser.add_argument("--interval", type=float, default=0.0, help="pause after each hand-over, seconds")
    parser.add_argument("--deadline", type=float, default=600.0)
    parser.add_argument("--timeout", type=float, default=5.0, help="per link, seconds")
    args = parser.parse_args()

    if args.link is not None:
        ok = hand_over(args.socket, args.link.encode(), args.timeout)
        print("delivered" if ok else "not acknowledged")
        return 0 if ok else 1

    start = time.monotonic()
    delivered = failed = spaces = 0
    wanted = args.count * (2 if args.home else 1)
    for _ in range(args.count):
        if time.monotonic() - start > args.deadline:
            break
        links = [(args.prefix + str(uuid.uuid4())).encode()]
        if args.home:
            links.append(b"parvola:///")
        spaces += 1
        for link in links:
            if hand_over(args.socket, link, args.timeout):
                delivered += 1
            else:
                failed += 1
            if args.interval > 0:
                time.sleep(args.interval)
    elapsed = time.monotonic() - start
    print(f"space_links={spaces} hand_overs={delivered + failed} acknowledged={delivered} failed={failed} "
          f"seconds={elapsed:.1f} rate={(delivered + failed) / elapsed if elapsed > 0 else 0:.0f}/s")
    return 0 if delivered == wanted else 1


if __name__ == "__main__":
    sys.exit(main())
