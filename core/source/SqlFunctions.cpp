/*
 * Supplies the SQLite functions and collation that translated statements call, working on UTF-8
 * bytes directly rather than on Qt strings. registerDialect installs four things: zort_concat,
 * with a per-connection join buffer as its user data; zort_num; a LIKE for two or three arguments
 * that keeps its compiled pattern as auxiliary data; and the collation zort_nocase. Each
 * registration runs only after the previous one succeeded, and a failure throws DataSourceError.
 * Allocation failures inside the functions are reported to SQLite as out-of-memory instead of
 * escaping through it.
 */
#include "SqlFunctions.h"

#include "LikePattern.h"
#include "ResultText.h"
#include "SqlValue.h"
#include "UnicodeText.h"
#include "WorkbookSource.h"

#include <new>
#include <sqlite3.h>
#include <string>
#include <string_view>

namespace zort {

namespace {

std::string_view textOf(sqlite3_value *value)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    // A null pointer from sqlite3_value_text becomes an empty view instead of a view built from
    // null.
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value)))
                : std::string_view();
}

// A value as the dialect makes it text: numbers in their general form.
std::string valueText(sqlite3_value *value)
{
    // Integers and reals are written in the same general number form as the other conversions.
    // Texts and blobs are taken as their bytes.
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return SqlValue::integer(static_cast<double>(sqlite3_value_int64(value))).toText();
    case SQLITE_FLOAT:
        return numberText(sqlite3_value_double(value));
    case SQLITE_NULL:
        return {};
    default:
        return std::string(textOf(value));
    }
}

// Joined texts are made in a buffer of the database's own, kept from one call to the next; one
// that grew large for a long text lets its memory go after it.
constexpr std::size_t kKeptJoinBuffer = 64 * 1024;

void deleteJoinBuffer(void *buffer)
{
    delete static_cast<std::string *>(buffer);
}

void concatFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    // The buffer is the connection's user data from registerDialect. It is cleared, not freed, so
    // its capacity carries over to the next call.
    std::string &result = *static_cast<std::string *>(sqlite3_user_data(context));
    result.clear();
    bool allNull = true;
    try {
        for (int i = 0; i < argc; ++i) {
            const int type = sqlite3_value_type(argv[i]);
            if (type == SQLITE_NULL)
                continue;
            allNull = false;
            if (type == SQLITE_TEXT)
                result += textOf(argv[i]);
            else
                result += valueText(argv[i]);
        }
    } catch (const std::bad_alloc &) {
        // On allocation failure the buffer's memory is released and the statement gets
        // SQLITE_NOMEM.
        std::string().swap(result);
        sqlite3_result_error_nomem(context);
        return;
    }
    if (allNull)
        sqlite3_result_null(context);
    else
        setResultText(context, result);
    // A buffer grown past kKeptJoinBuffer (64 KiB) is swapped with an empty string, freeing it
    // once its result has been set.
    if (result.capacity() > kKeptJoinBuffer)
        std::string().swap(result);
}

void numberFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER:
        sqlite3_result_int64(context, sqlite3_value_int64(argv[0]));
        return;
    case SQLITE_FLOAT:
        sqlite3_result_double(context, sqlite3_value_double(argv[0]));
        return;
    case SQLITE_TEXT:
        if (const auto number = numberFromText(textOf(argv[0]))) {
            sqlite3_result_double(context, *number);
            return;
        }
        break;
    default:
        break;
    }
    sqlite3_result_null(context);
}

void deletePattern(void *pattern)
{
    delete static_cast<LikePattern *>(pattern);
}

// LIKE without regard to case in every script, as the spreadsheet driver's is. The pattern
// is compiled once per statement while it stays the same.
void likeFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
    }
    std::optional<char32_t> escape;
    if (argc == 3) {
        const std::string e = valueText(argv[2]);
        std::size_t pos = 0;
        // The escape is decoded as UTF-8 and must be exactly one code point: "\" passes, while ""
        // and "ab" fail.
        const char32_t c = e.empty() ? 0 : text::nextCodePoint(e, pos);
        if (e.empty() || pos != e.size()) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = c;
    }
    try {
        auto *pattern = static_cast<LikePattern *>(sqlite3_get_auxdata(context, 0));
        // Auxiliary slot 0 belongs to argument 0 for as long as SQLite keeps that argument
        // unchanged, so a constant pattern is compiled once. With an escape, a pattern is compiled
        // on every call and never stored.
        if (!pattern || argc == 3) {
            auto made = std::make_unique<LikePattern>(valueText(argv[0]),
                                                      LikePattern::Syntax::Statement, escape);
            pattern = made.get();
            if (argc == 3) {
                sqlite3_result_int(context, pattern->matches(valueText(argv[1])) ? 1 : 0);
                return;
            }
            sqlite3_set_auxdata(context, 0, made.release(), deletePattern);
            // SQLite may free it at once when it cannot keep it: ask again.
            pattern = static_cast<LikePattern *>(sqlite3_get_auxdata(context, 0));
            // If SQLite discarded the pattern, this call matches with one made for it alone. argc
            // is 2 on this path, so no escape is lost.
            if (!pattern) {
                LikePattern again(valueText(argv[0]), LikePattern::Syntax::Statement);
                sqlite3_result_int(context, again.matches(valueText(argv[1])) ? 1 : 0);
                return;
            }
        }
        sqlite3_result_int(context, pattern->matches(valueText(argv[1])) ? 1 : 0);
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(context);
    }
}

int noCaseCollation(void *, int leftSize, const void *left, int rightSize, const void *right)
{
    return text::compareNoCase(
            std::string_view(static_cast<const char *>(left), static_cast<std::size_t>(leftSize)),
            std::string_view(static_cast<const char *>(right),
                             static_cast<std::size_t>(rightSize)));
}

} // namespace

void registerDialect(sqlite3 *db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    // SQLite owns the buffer from here, and deletes it with the function, even when the call
    // fails.
    int rc = sqlite3_create_function_v2(db, "zort_concat", -1, flags, new std::string,
                                        concatFunction, nullptr, nullptr, deleteJoinBuffer);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "zort_num", 1, flags, nullptr, numberFunction, nullptr,
                                        nullptr, nullptr);
    for (int args : {2, 3}) {
        if (rc == SQLITE_OK)
            rc = sqlite3_create_function_v2(db, "like", args, flags, nullptr, likeFunction, nullptr,
                                            nullptr, nullptr);
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_create_collation_v2(db, "zort_nocase", SQLITE_UTF8, nullptr, noCaseCollation,
                                         nullptr);
    if (rc != SQLITE_OK)
        throw DataSourceError(std::string("Не удалось подготовить обработчик запросов: ")
                              + sqlite3_errmsg(db));
}

} // namespace zort
