#pragma once

#include <filesystem>
#include <vector>

namespace zort {

// The file-open dialog behind both "Заполнить форму" and "Выбор файлов".
class FileChooser
{
public:
    virtual ~FileChooser() = default;
    // The chosen files as full paths, in the dialog's order; none when the user cancels.
    virtual std::vector<std::filesystem::path> choose() = 0;
};

} // namespace zort
