#pragma once

// How the reader's public entry points word what went wrong: the parts below say what is
// damaged and where; the entry point names the workbook around it, once.
#include "FormatError.h"

#include <new>
#include <stdexcept>
#include <string>

namespace zort::xls {

// The whole message for an error thrown below an entry point, naming the file at `path`
// (nothing when empty: a workbook read from memory).
FormatError describedError(const FormatError &error, const std::string &path);
FormatError outOfMemoryError(const std::string &path);

// Runs `read`, turning what it throws into the message a user reads, and an allocation that
// fails into an error rather than an abort.
template<typename Read> auto guarded(const std::string &path, Read read) -> decltype(read())
{
    try {
        return read();
    } catch (const FormatError &error) {
        throw describedError(error, path);
    } catch (const std::bad_alloc &) {
        throw outOfMemoryError(path);
    } catch (const std::length_error &) {
        throw outOfMemoryError(path);
    }
}

} // namespace zort::xls
