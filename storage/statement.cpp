/*
 * Thin wrappers over the SQLite C calls for one statement on g_Database's connection. The
 * constructor prepares, the Bind methods set parameters, Step advances, and the column getters
 * read the current row. Strings cross as UTF-8 and are converted from and to wide text here.
 */
#include "storage/statement.h"

#include "core/text_utils.h"
#include "storage/database.h"

Statement::Statement(const char* sql) {
    if (g_Database.Database == nullptr) return;
    // sqlite3_prepare_v2 leaves the handle null on error, so finalizing it is harmless; clearing
    // it afterwards is what makes Prepared() false. A length of -1 reads sql up to its NUL.
    if (sqlite3_prepare_v2(g_Database.Database, sql, -1, &statement_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
}

Statement::~Statement() {
    if (statement_ != nullptr) sqlite3_finalize(statement_);
}

void Statement::BindText(int index, const std::wstring& text) {
    const std::string utf8 = WideToUtf8(text);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed when
    // this method returns.
    sqlite3_bind_text(statement_, index, utf8.c_str(), -1, SQLITE_TRANSIENT);
}

void Statement::BindDouble(int index, double value) { sqlite3_bind_double(statement_, index, value); }

void Statement::BindInt(int index, int32_t value) { sqlite3_bind_int(statement_, index, value); }

void Statement::BindInt64(int index, int64_t value) {
    sqlite3_bind_int64(statement_, index, static_cast<sqlite3_int64>(value));
}

int Statement::Step() { return sqlite3_step(statement_); }

std::wstring Statement::Text(int column) const {
    const unsigned char* text = sqlite3_column_text(statement_, column);
    if (text == nullptr) return std::wstring();
    // The byte count is read after the text, as SQLite requires. It gives the UTF-8 length even
    // when the value holds NUL characters.
    const int bytes = sqlite3_column_bytes(statement_, column);
    return Utf8ToWide(std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes)));
}

double Statement::Double(int column) const { return sqlite3_column_double(statement_, column); }

int32_t Statement::Int(int column) const { return sqlite3_column_int(statement_, column); }

int64_t Statement::Int64(int column) const { return sqlite3_column_int64(statement_, column); }
