// The 260-character limit of plain paths, as Windows applies it to a
// program without the long-path opt-in. Wine has no such limit, so a path
// past it that the program asks for in its plain form is found there all
// the same; a test program or the test build imposes the limit on its own
// calls to see such a fault.
#pragma once

// While one lives, this program's GetFileAttributesW refuses a path of
// MAX_PATH characters or more that is not in the \\?\ form
// (ERROR_PATH_NOT_FOUND, as Windows answers it); shorter paths and the long
// form are asked as before. The executable's import of the function is
// redirected, so every caller in it is held to the limit.
class PlainPathLimit {
  public:
    PlainPathLimit();
    ~PlainPathLimit();
    PlainPathLimit(const PlainPathLimit&) = delete;
    PlainPathLimit& operator=(const PlainPathLimit&) = delete;
    // True when the import was found and redirected.
    bool Active() const { return active_; }

  private:
    bool active_ = false;
};
