// The controls the Options pages share.
#include "options/page_controls.h"


#include <cstdint>
#include <cwctype>
#include <vector>

#include "platform/system/system.h"
#include "settings/setting_text.h"

namespace {

// Characters of a number edit that are read.
constexpr int kNumberChars = 31;

// The edit's text, cut to what a number field reads.
std::wstring NumberText(HWND dialog, int id) {
    // The 32-character buffer takes at most 31 characters plus the terminator, so longer text is
    // cut; the returned length builds the string.
    wchar_t text[kNumberChars + 1] = {};
    const UINT length = GetDlgItemTextW(dialog, id, text, kNumberChars + 1);
    return std::wstring(text, length);
}

}  // namespace

bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void SetCheck(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

void FillList(HWND dialog, int id, ValueTable table, int value, int fallback) {
    HWND list = GetDlgItem(dialog, id);
    int selected = -1;
    for (int i = 0; i < table.count; ++i) {
        // A later item with the same value overwrites selected, so the last match wins; the
        // fallback loop below stops at its first match. When neither is found, CB_SETCURSEL with
        // -1 clears the selection.
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(table.items[i].text));
        if (table.items[i].value == value) selected = i;
    }
    for (int i = 0; selected < 0 && i < table.count; ++i)
        if (table.items[i].value == fallback) selected = i;
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

bool SelectedValue(HWND dialog, int id, ValueTable table, int* value) {
    LRESULT item = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
    // Bounding by table.count also rejects an item that a combo with more items than the table
    // would otherwise read past the table.
    if (item < 0 || item >= table.count) return false;
    *value = table.items[item].value;
    return true;
}

void FillIndexList(HWND dialog, int id, const wchar_t* const* items, int count, int selected) {
    HWND list = GetDlgItem(dialog, id);
    for (int i = 0; i < count; ++i) SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[i]));
    // A selected index outside 0..count-1 clears the selection instead.
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(selected >= 0 && selected < count ? selected : -1), 0);
}

bool SelectedIndex(HWND dialog, int id, int count, int* index) {
    LRESULT item = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
    if (item < 0 || item >= count) return false;
    *index = static_cast<int>(item);
    return true;
}

bool ReadIntegerField(HWND dialog, int id, int low, int high, int* value) {
    const std::wstring text = NumberText(dialog, id);
    size_t pos = 0;
    while (pos < text.size() && std::iswspace(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == L'+' || text[pos] == L'-')) negative = text[pos++] == L'-';
    // Held just past the 32-bit range, so no run of digits can wrap back
    // into the bounds.
    constexpr int64_t kPastRange = int64_t{1} << 32;
    int64_t magnitude = 0;
    for (; pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9'; ++pos) {
        magnitude = magnitude * 10 + (text[pos] - L'0');
        // "99999999999" stops at 4294967296, above any int high, so it is refused rather than
        // wrapped into range.
        if (magnitude > kPastRange) magnitude = kPastRange;
    }
    const int64_t number = negative ? -magnitude : magnitude;
    if (number < low || number > high) return false;
    *value = static_cast<int>(number);
    return true;
}

bool ReadDecimalField(HWND dialog, int id, double low, double high, double* value) {
    const std::wstring text = NumberText(dialog, id);
    double number = 0;
    // A failed parse reads as 0, so it passes whenever 0 lies within the bounds.
    if (!ParseDecimalPrefix(text.c_str(), text.size(), number)) number = 0;
    // The negated form also refuses NaN, which fails both comparisons.
    if (!(number >= low && number <= high)) return false;
    *value = number;
    return true;
}

