// The command table against everything that produces command ids: every key
// of the accelerator table and every menu item of corvanta.exe, and every
// action a global hotkey can run, has a row, so a command added with a key,
// a menu item or a hotkey action but no row is caught here.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options/hotkeys.h"
#include "app/main_window.h"
#include "core/commands.h"
#include "tests/app/program_image.h"
#include "tests/support/e2e.h"

namespace {

class CommandTable : public ProgramImage {
  protected:
    std::vector<WORD> AcceleratorIds() {
        std::vector<WORD> ids;
        for (const ACCEL& entry : Accelerators()) ids.push_back(entry.cmd);
        return ids;
    }

    // The ids of every item of the menu and its submenus, separators left out.
    static void CollectMenuIds(HMENU menu, std::vector<WORD>* ids) {
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            if (HMENU popup = GetSubMenu(menu, i)) {
                CollectMenuIds(popup, ids);
                continue;
            }
            if (GetMenuState(menu, i, MF_BYPOSITION) & MF_SEPARATOR) continue;
            ids->push_back(static_cast<WORD>(GetMenuItemID(menu, i)));
        }
    }

    std::vector<WORD> MenuIds() {
        std::vector<WORD> ids;
        HMENU menu = LoadMenuW(module_, MAKEINTRESOURCEW(IDR_MAIN_MENU));
        EXPECT_NE(menu, nullptr);
        if (menu == nullptr) return ids;
        CollectMenuIds(menu, &ids);
        DestroyMenu(menu);
        return ids;
    }
};

TEST_F(CommandTable, EveryKeyMenuItemAndHotkeyActionHasARow) {
    std::vector<WORD> keys = AcceleratorIds();
    std::vector<WORD> items = MenuIds();
    // Guards against reading an empty resource and passing on nothing.
    ASSERT_FALSE(keys.empty());
    ASSERT_FALSE(items.empty());
    for (WORD id : keys) EXPECT_NE(FindCommand(id), nullptr) << "key of command " << id << " has no row";
    for (WORD id : items) EXPECT_NE(FindCommand(id), nullptr) << "menu item " << id << " has no row";
    for (const HotkeyAction& action : HotkeyActionTable) {
        EXPECT_NE(FindCommand(static_cast<WORD>(action.commandId)), nullptr)
            << "hotkey action " << E2eToUtf8(action.label) << " has no row";
    }
}

TEST_F(CommandTable, RowsAreFoundByTheirOwnIdAndIdsOutsideHaveNone) {
    for (WORD id : AcceleratorIds()) {
        const CommandRow* row = FindCommand(id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->id, id);
    }
    // Built commands have a handler; a command whose owner is missing has an
    // explicit row without one.
    EXPECT_NE(FindCommand(CMD_PLAY_PAUSE)->handler, nullptr);
    EXPECT_NE(FindCommand(CMD_EXIT)->handler, nullptr);
    EXPECT_NE(FindCommand(CMD_TRAY_EXIT)->handler, nullptr);
    // Gaps in the numbering and the resource ids are not commands.
    for (WORD id : {WORD(0), WORD(100), WORD(219), WORD(300), WORD(999)}) EXPECT_EQ(FindCommand(id), nullptr) << id;
}

}  // namespace
