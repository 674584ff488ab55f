#!/usr/bin/env bash
# Start-up to a visible main window: corvanta.exe beside an empty window
# program and an empty program that opens waveOut before its window, both
# built here from a few lines of C with mingw-w64. startup_bench.exe starts
# each under the same Wine (one untimed start, then 10 timed), pinned to one
# core (the last, or CORVANTA_BENCH_CORE), and times from CreateProcessW to
# the first look that finds the window shown; the process is then ended. Every figure includes the
# process start on both sides. "time ours/it" is our median over theirs;
# "speed ours/it" its inverse, the ratio that is better above 1. The goal:
# ours at most 1.2x the waveOut program's time, a speed of 0.83 or more.
# Beside the totals: the median time of each start-up step, from the test
# build of the program (the same sources; only it keeps the timestamps),
# and the DLLs each program had loaded when its window showed.
#   bench/startup_bench.sh        (after scripts/build.sh)
set -eu
. "$(dirname "${BASH_SOURCE[0]}")/bench_common.sh"
bench="$CORVANTA_BUILD/bench/startup_bench.exe"
out="$CORVANTA_BUILD/out"
testbuild="$CORVANTA_BUILD/tests/support/corvanta_testbuild.exe"
bench_needs startup_bench "$bench" "$out/corvanta.exe" "$testbuild"
bench_work startup
runs=10

# A copy of the program of its own, so its settings file and database are
# the bench's (both are made by the untimed first start).
mkdir "$work/player"
cp -r "$out/." "$work/player/"
cp "$testbuild" "$work/player/"

cat > "$work/empty.c" <<'C'
#include <windows.h>
static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DESTROY) { PostQuitMessage(0); return 0; }
  return DefWindowProcW(w, m, wp, lp);
}
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR line, int show) {
#ifdef OPEN_WAVEOUT
  WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
  HWAVEOUT device;
  if (waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return 1;
#endif
  WNDCLASSW windowClass = {0};
  windowClass.lpfnWndProc = Proc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
  windowClass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  windowClass.lpszClassName = L"EmptyWindow";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowW(L"EmptyWindow", L"Empty", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                              500, 150, NULL, NULL, instance, NULL);
  ShowWindow(window, show);
  UpdateWindow(window);
  MSG message;
  while (GetMessageW(&message, NULL, 0, 0) > 0) { TranslateMessage(&message); DispatchMessageW(&message); }
  return 0;
}
C
cc=x86_64-w64-mingw32-gcc
"$cc" -O2 -municode -mwindows -o "$work/empty_window.exe" "$work/empty.c"
"$cc" -O2 -municode -mwindows -DOPEN_WAVEOUT -o "$work/empty_waveout.exe" "$work/empty.c" -lwinmm

# CORVANTA_BENCH_CORE picks another core when the last one is busy.
core=${CORVANTA_BENCH_CORE:-$(( $(nproc) - 1 ))}
# median PROGRAM NAME: the median, the bench's output kept in NAME.txt.
median() {
  taskset -c "$core" "$CORVANTA_ROOT/scripts/wine-run.sh" "$bench" "$runs" "$(winepath -w "$1")" | tr -d '\r' |
    tee "$work/$2.txt" | awk '$1 == "median" { print $2 }'
}
ours=$(median "$work/player/corvanta.exe" ours)
window=$(median "$work/empty_window.exe" window)
waveout=$(median "$work/empty_waveout.exe" waveout)
trace="$work/trace.txt"
traced=$(CORVANTA_TEST_STARTUP_TRACE="$(winepath -w "$trace")" median "$work/player/corvanta_testbuild.exe" traced)
[ -n "$ours" ] && [ -n "$window" ] && [ -n "$waveout" ] && [ -n "$traced" ] ||
  { cat "$work"/*.txt >&2; exit 1; }

printf '%-24s %10s %14s %16s\n' "median of $runs starts" "ms" "time ours/it" "speed ours/it"
row() {
  awk -v name="$1" -v t="$2" -v o="$ours" 'BEGIN {
    printf "%-24s %10.1f %13.2fx %16.2f\n", name, t, o / t, t / o }'
}
row "corvanta.exe" "$ours"
row "empty window" "$window"
row "empty window + waveOut" "$waveout"
awk -v o="$ours" -v w="$waveout" 'BEGIN {
  printf "goal: speed ours / waveOut program >= 0.83 (time <= 1.2x): %.2f, %s\n", w / o, (w / o >= 1 / 1.2 ? "met" : "not met") }'

# Each step's median over the timed starts (the untimed first start's steps
# are left out).
echo
echo "start-up steps of the test build (median ms; its whole start $traced ms):"
tr -d '\r' <"$trace" | awk -F '\t' '
  $1 == "end" { run++; next }
  run >= 1 {
    if (!($1 in seen)) { seen[$1] = 1; order[++steps] = $1 }
    times[$1, ++count[$1]] = $2
  }
  END {
    for (i = 1; i <= steps; i++) {
      name = order[i]; n = count[name]
      for (a = 1; a <= n; a++) v[a] = times[name, a]
      for (a = 1; a <= n; a++) for (b = a + 1; b <= n; b++) if (v[b] < v[a]) { t = v[a]; v[a] = v[b]; v[b] = t }
      m = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
      total += m
      printf "  %-46s %8.1f\n", name, m
    }
    printf "  %-46s %8.1f\n", "sum of the medians", total
  }'

# DLLs: ours, and which of them the waveOut program has not loaded.
dlls() { awk '$1 == "dll" { sub(/^dll /, ""); print tolower($0) }' "$work/$1.txt" | sort -u; }
echo
echo "DLLs loaded when the window shows: corvanta.exe $(dlls ours | wc -l), empty window + waveOut $(dlls waveout | wc -l)"
echo "  ours only: $(comm -23 <(dlls ours) <(dlls waveout) | tr '\n' ' ')"
