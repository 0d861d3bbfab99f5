#pragma once

#include <string>

// Texts of the Windows window that the shared behaviour does not use, in UTF-8.
namespace zort::win32::texts {

inline std::wstring workbookFilter()
{
    // Each choice as a name and a pattern, each closed by a zero, the list closed by another.
    return std::wstring(L"Файл MS Excel\0*.xls\0Шаблон MS Excel\0*.xlt\0\0", 43);
}

inline std::string choiceFailed(unsigned long error)
{
    return "Не удалось получить выбранные файлы (ошибка " + std::to_string(error) + ")";
}

inline std::string closeButton()
{
    return "Закрыть";
}

inline std::string reportWindowTitle(const std::string &path)
{
    return "Отчёт: " + path;
}

inline std::string reportNotRead()
{
    return "файл не удалось прочитать";
}

} // namespace zort::win32::texts
