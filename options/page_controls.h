// What the Options pages share to fill their controls and read them at OK:
// value tables for the lists, check boxes, the bounded number readers of the
// edits and the Open dialog of the pages' Browse buttons.
#pragma once

#include <windows.h>

#include <string>

struct ListItem {
    const wchar_t* text;
    int value;
};

struct ValueTable {
    const ListItem* items;
    int count;
};

template <int N>
constexpr ValueTable Table(const ListItem (&items)[N]) {
    return {items, N};
}

// What the settings file keeps of a text setting.
constexpr int TextSettingChars = 511;

bool IsChecked(HWND dialog, int id);
void SetCheck(HWND dialog, int id, bool on);

// Fills list with the table and selects the item of value, else the item of
// fallback.
void FillList(HWND dialog, int id, ValueTable table, int value, int fallback);
// The value of the selected item; false when none is selected.
bool SelectedValue(HWND dialog, int id, ValueTable table, int* value);

// The list's items, each stored as its index.
void FillIndexList(HWND dialog, int id, const wchar_t* const* items, int count, int selected);
// The selected index when it is below count; false otherwise.
bool SelectedIndex(HWND dialog, int id, int count, int* index);

// The whole-number edits: at most 31 characters, blanks and a sign before
// the leading digits, no digits reading as 0. True with the value when it
// lies within low and high (inclusive); a number past the 32-bit range is
// out of range, never wrapped.
bool ReadIntegerField(HWND dialog, int id, int low, int high, int* value);
// The decimal edits, read as the settings file reads numbers (whatever the
// locale); a text that is no number reads as 0.
bool ReadDecimalField(HWND dialog, int id, double low, double high, double* value);

