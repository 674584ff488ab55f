#include "platform/system/system.h"

#include <algorithm>

bool AsksForKey(LPARAM getDlgCodeParam, std::initializer_list<WPARAM> keys) {
    const MSG* pending = reinterpret_cast<const MSG*>(getDlgCodeParam);
    return pending != nullptr && std::find(keys.begin(), keys.end(), pending->wParam) != keys.end();
}
