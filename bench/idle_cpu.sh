#!/usr/bin/env bash
# Processor time of the idle program: starts it (Qt's offscreen platform, no
# recording), lets its threads start, then measures the user and system time
# it takes over a quiet stretch and prints it as a share of one core, with the
# threads that took the most. Fails when the share is 1 % or more.
#
#   bench/idle_cpu.sh [PROGRAM]       # default: a Release build in build/release
#   LV_IDLE_SECONDS=30 bench/idle_cpu.sh
#
# The program runs from a copy in a scratch folder, so the settings and logs it
# writes beside itself go there, and is ended (by its process id) afterwards.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_IDLE="${LV_IDLE_SECONDS:-10}"
SETTLE="${LV_IDLE_SETTLE:-5}"

PROGRAM="${1:-}"
if [ -z "$PROGRAM" ]; then
  BUILD="${LV_RUN_BUILD_DIR:-$ROOT/build/release}"
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DLV_SANITIZE=OFF -DLV_BUILD_TESTS=OFF >/dev/null
  cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target lumivra >/dev/null
  PROGRAM="$BUILD/app/lumivra"
fi

SCRATCH="$(mktemp -d)"
PID=""
cleanup() {
  if [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null; then
    kill "$PID" 2>/dev/null || true
    sleep 1
    kill -9 "$PID" 2>/dev/null || true
  fi
  rm -rf "$SCRATCH"
}
trap cleanup EXIT

cp "$PROGRAM" "$SCRATCH/lumivra"
export QT_QPA_PLATFORM=offscreen
export DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/lumivra-no-session-bus"
export HOME="$SCRATCH"
(cd "$SCRATCH" && exec ./lumivra) >"$SCRATCH/out.log" 2>&1 &
PID=$!

# utime + stime (fields 14 and 15) of a /proc stat file, in clock ticks; the
# name in field 2 may hold blanks, so fields are counted after its ')'.
ticks() { sed 's/.*) //' "$1" | awk '{ print $12 + $13 }'; }
thread_ticks() {
  for t in /proc/"$PID"/task/*; do
    [ -r "$t/stat" ] || continue
    printf '%s %s %s\n' "$(basename "$t")" "$(ticks "$t/stat")" "$(cat "$t/comm" 2>/dev/null)"
  done
}

sleep "$SETTLE"
if ! kill -0 "$PID" 2>/dev/null; then
  echo "idle_cpu: the program ended during start-up:" >&2
  cat "$SCRATCH/out.log" >&2
  exit 2
fi
HZ="$(getconf CLK_TCK)"
before="$(ticks /proc/"$PID"/stat)"
thread_ticks >"$SCRATCH/before"
sleep "$SECONDS_IDLE"
after="$(ticks /proc/"$PID"/stat)"
thread_ticks >"$SCRATCH/after"
threads="$(wc -l <"$SCRATCH/after")"

used=$((after - before))
awk -v used="$used" -v hz="$HZ" -v s="$SECONDS_IDLE" -v n="$threads" 'BEGIN {
  printf "idle program: %.2f s of processor time in %d s = %.2f %% of one core (%d threads)\n",
         used / hz, s, 100 * used / hz / s, n }'
echo "busiest threads (processor seconds in the stretch):"
join <(sort "$SCRATCH/before") <(sort "$SCRATCH/after") |
  awk -v hz="$HZ" '{ d = $4 - $2; name = $5; printf "%8.2f  tid %s %s\n", d / hz, $1, name }' |
  sort -rn | head -5
awk -v used="$used" -v hz="$HZ" -v s="$SECONDS_IDLE" 'BEGIN { exit (100 * used / hz / s < 1.0) ? 0 : 1 }'
