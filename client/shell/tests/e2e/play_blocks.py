#!/usr/bin/python3
"""usage: play_blocks.py SOURCE-DIR SHOT CHANNELS...

The demo recorder's loop picture carries a block in each channel's own
colour; a play window showing the channel shows it. Prints, per channel,
how many pixels of the shot are in that colour, and exits 1 when a channel's
block is not there. The test pattern's bars are saturated, so a small
tolerance keeps them apart from the blocks."""
import os
import runpy
import sys

from PIL import Image

TOLERANCE = 12
MIN_PIXELS = 800


def main():
    src, shot, chns = sys.argv[1], sys.argv[2], [int(c) for c in sys.argv[3:]]
    # the recorder's own colour table, read where the recorder keeps it
    colour = runpy.run_path(os.path.join(src, "tools/recsim/recorder/livemedia.py"))["colour"]
    wanted = {c: colour(c) for c in chns}
    counts = dict.fromkeys(chns, 0)
    for px in Image.open(shot).convert("RGB").getdata():
        for c, rgb in wanted.items():
            if all(abs(a - b) <= TOLERANCE for a, b in zip(px, rgb)):
                counts[c] += 1
    missing = [c for c in chns if counts[c] < MIN_PIXELS]
    print(" ".join("channel %d: %d" % (c, counts[c]) for c in chns))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
