#!/usr/bin/env python3
"""Sends one text message to the client's local WebSocket bridge as a
recorder's web page in a browser would (with the page's Origin), and prints
the answer. Exit status 2 when no answer came in time."""
import argparse
import asyncio
import sys

import websockets


async def ask(args):
    async with websockets.connect(f"ws://127.0.0.1:{args.port}", origin=args.origin,
                                  open_timeout=args.timeout, close_timeout=1) as ws:
        await ws.send(args.message)
        return await asyncio.wait_for(ws.recv(), args.timeout)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--origin", default=None)
    parser.add_argument("--message", required=True)
    parser.add_argument("--timeout", type=float, default=20.0)
    args = parser.parse_args()
    try:
        answer = asyncio.run(ask(args))
    except (asyncio.TimeoutError, OSError, websockets.exceptions.WebSocketException) as exc:
        print(f"no answer: {exc!r}", file=sys.stderr)
        return 2
    sys.stdout.write(answer)
    return 0


if __name__ == "__main__":
    sys.exit(main())
