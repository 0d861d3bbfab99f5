#pragma once

// Workbooks shaped to make a reader take far more memory than their size: each is small (or,
// on disk, mostly holes) and valid, so only the way it is read decides what it costs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zort::test {

// "All" covers A:IV of a sheet with a header in A1 and one number in IV65536; an unnamed sheet
// of `paddingBytes` of ignored records makes the file large enough for its area to be read.
std::vector<std::byte> farCornerWorkbook(std::size_t paddingBytes);

// `names` names "N1"... each over A1:IV<lastRow + 1> of one sheet whose only cells are a
// header in A1 and a number in IV<lastRow + 1>.
std::vector<std::byte> manyLargeNamesWorkbook(std::size_t names, std::uint16_t lastRow);

// "T_Check" with `rows` checks whose Name cells all use one shared string of `length`
// characters, every check failed.
std::vector<std::byte> repeatedStringWorkbook(std::uint16_t rows, std::size_t length);

// A small valid form written to `path`, then grown to `size` bytes with a hole: the file
// system stores next to nothing past the form.
void writeSparseWorkbook(const std::string &path, std::uint64_t size);

} // namespace zort::test
