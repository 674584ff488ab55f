// The built corvanta.exe opened as an image of resources, for the tests
// that read its menu and its accelerator table as the program carries them.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "core/commands.h"
#include "tests/support/e2e.h"

class ProgramImage : public testing::Test {
  protected:
    void SetUp() override {
        module_ = LoadLibraryExW(E2eProgramPath().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr) << "cannot open " << E2eToUtf8(E2eProgramPath());
    }
    void TearDown() override {
        if (module_ != nullptr) FreeLibrary(module_);
    }

    // Every entry of the accelerator table, in its order.
    std::vector<ACCEL> Accelerators() {
        HACCEL table = LoadAcceleratorsW(module_, MAKEINTRESOURCEW(IDR_ACCELERATORS));
        EXPECT_NE(table, nullptr);
        if (table == nullptr) return {};
        int count = CopyAcceleratorTableW(table, nullptr, 0);
        std::vector<ACCEL> entries(static_cast<size_t>(count));
        CopyAcceleratorTableW(table, entries.data(), count);
        DestroyAcceleratorTable(table);
        return entries;
    }

    HMODULE module_ = nullptr;
};
