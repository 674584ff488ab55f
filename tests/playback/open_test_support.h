// What the open tests share: a stand-in main window that records the
// messages posted to it, reading the error box an action shows, the
// fixtures made at build time, and a clean playback state per test.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "tests/tempo/audio_fixtures.h"

// A hidden top-level window set as g_Shell.MainWindow: the owner of the
// error boxes and the target of what the syncs post.
class StandInMainWindow {
  public:
    StandInMainWindow();
    ~StandInMainWindow();
    HWND handle() const { return window_; }
    // Pumps this thread's messages until one of this window's posted
    // messages matches (true), or the time runs out.
    bool WaitFor(const std::function<bool(const MSG&)>& match, DWORD timeoutMs);
    // Posted messages seen so far.
    const std::vector<MSG>& Seen() const;

  private:
    HWND window_ = nullptr;
};

// Runs action on this thread while another thread waits for an error box
// of this program ("Corvanta"), reads its text and closes it. The text, or
// empty when no box appeared while the action ran.
std::wstring RunAndReadErrorBox(const std::function<void()>& action);

// <build>\tests\fixtures\open\<name> (made by make_open_fixtures.sh).
std::wstring OpenFixture(const std::wstring& name);
// Reads a fixture whole.
std::string ReadFileBytes(const std::wstring& path);

// Each test starts with nothing open, the default settings, a one-entry
// playlist and the library on the null output; everything it opened is
// freed at its end.
class PlaybackFixture {
  public:
    PlaybackFixture();
    ~PlaybackFixture();
    bool ok() const { return audio_.ok(); }
    StandInMainWindow& window() { return window_; }

  private:
    NullAudioSession audio_;
    StandInMainWindow window_;
    AppSettings saved_;
};
