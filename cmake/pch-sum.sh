#!/bin/sh
# pch-sum.sh <compiler> <header> <sum file> <dep file>
# The compile cache hashes this sum in place of the (large, and not
# byte-reproducible) precompiled header: the header's text after preprocessing
# stands for what went into it. The dep file lets the build redo the sum when
# any header it reaches changes; the flags are the test code's own, which the
# cache hashes with every compile that uses the header.
set -eu
"$1" -std=c++17 -DGTEST_HAS_PTHREAD=1 -x c++ -E -P -MD -MF "$4" -MT "$3" -include "$2" /dev/null | sha256sum > "$3.tmp"
mv "$3.tmp" "$3"
