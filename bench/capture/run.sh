#!/usr/bin/env bash
# pluvo's print page against the desktop updater's report tab, each reading a report sent at 115200 baud without
# pause: CPU time of each program, as % of one core and as a ratio. $1: the benchmark build folder.
set -euo pipefail
build=$(realpath "${1:?usage: run.sh <bench build folder>}")
QT_QPA_PLATFORM=offscreen "$build/bench/capture/capture_bench" "$build"
