# Creates the project's Wine prefix on first use; sourced after env.sh.
corvanta_wine_prefix() {
  # Bump the version when the set-up below changes, so old prefixes get it.
  local version=2
  if [ "$(cat "$WINEPREFIX/.corvanta-ready" 2>/dev/null)" != "$version" ]; then
    mkdir -p "$WINEPREFIX"
    "$CORVANTA_WINE" wineboot -i >/dev/null 2>&1 || true
    if [ "${CORVANTA_WINE_DISPLAY:-0}" != 1 ]; then
      "$CORVANTA_WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    fi
    # Message boxes and crash dialogs must never wait for a click in a test.
    "$CORVANTA_WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    # No automatic debugger: a crashed program must end with its exception
    # code, never with 0, so a crashing test cannot pass.
    "$CORVANTA_WINE" reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f >/dev/null 2>&1
    "$CORVANTA_WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /d 0 /f >/dev/null 2>&1
    # A persistent session server (wine-session.sh) never exits, so the
    # wait for it is bounded; its registry is saved all the same.
    timeout 30 "$CORVANTA_WINESERVER" -w || true
    echo "$version" > "$WINEPREFIX/.corvanta-ready"
  fi
}

# Makes sure a sound server with an output exists. Sets CORVANTA_OWN_PULSE=1
# when it started one itself, so the caller stops it again.
corvanta_audio_up() {
  CORVANTA_OWN_PULSE=0
  if pactl info >/dev/null 2>&1; then return 0; fi
  command -v pulseaudio >/dev/null 2>&1 || return 0
  pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit=no \
    --load="module-null-sink sink_name=corvanta_null sink_properties=device.description=Null_Output" \
    --load="module-native-protocol-unix" -n >/dev/null 2>&1 || true
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && { CORVANTA_OWN_PULSE=1; return 0; }; sleep 0.1; done
  echo "wine-run: no sound server could be started; audio output will be missing" >&2
}

corvanta_audio_down() {
  [ "${CORVANTA_OWN_PULSE:-0}" = 1 ] && pulseaudio --kill >/dev/null 2>&1 || true
}
