// One prepared statement over the open connection, finalized when it goes
// out of scope, so every operation prepares, steps and finalizes inside its
// own call. Values are only ever bound, by position from 1.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

class Statement {
  public:
    // Prepares sql on the open connection; Prepared() is false without a
    // connection or when SQLite rejects the text.
    explicit Statement(const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Prepared() const { return statement_ != nullptr; }

    // Texts are bound as UTF-8 copies.
    void BindText(int index, const std::wstring& text);
    void BindDouble(int index, double value);
    void BindInt(int index, int32_t value);
    void BindInt64(int index, int64_t value);

    // The step result (SQLITE_ROW, SQLITE_DONE or an error).
    int Step();

    // Columns of the current row, from 0; a NULL text is "".
    std::wstring Text(int column) const;
    double Double(int column) const;
    int32_t Int(int column) const;
    int64_t Int64(int column) const;

  private:
    sqlite3_stmt* statement_ = nullptr;
};
