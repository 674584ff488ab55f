// Stands in for the COM-driven screen reader's process: built as "jfw.exe"
// so the speech kit finds a process of that name. It only waits; the test
// that starts it ends it. It ends by itself after ten minutes, so a test
// that died cannot leave it running for long.
#include <windows.h>

int wmain() {
    Sleep(10 * 60 * 1000);
    return 0;
}
