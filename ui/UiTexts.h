#pragma once

#include <string>

// The window's own texts, exactly as the user sees them, in UTF-8.
namespace zort::ui_text {

inline std::string applicationTitle()
{
    return std::string("Модуль проверки по ЗОРТ");
}
inline std::string windowCaption()
{
    return std::string("Программный модуль \"ЗОРТ\"");
}

inline std::string fillFormCaption()
{
    return std::string("Заполнить форму");
}
inline std::string choiceFileCaption()
{
    return std::string("Выбор файлов");
}
inline std::string verificationCaption()
{
    return std::string("Проверка по ЗОРТ");
}
inline std::string quitCaption()
{
    return std::string("Завершить работу");
}

inline std::string checkAllTip()
{
    return std::string("Выбрать все");
}
inline std::string uncheckAllTip()
{
    return std::string("Отменить все");
}
inline std::string invertCheckTip()
{
    return std::string("Инвертировать выбранное");
}
inline std::string cleanListTip()
{
    return std::string("Удалить выделенные файлы из списка");
}
inline std::string helpTip()
{
    return std::string("Руководство пользователя");
}

inline std::string quitQuestionCaption()
{
    return std::string("Сообщение");
}
inline std::string quitQuestion()
{
    return std::string("Вы действительно хотите выйти из программы?");
}

// The two questions that choose between actions end in a line naming the button to press,
// joined by a line feed and a carriage return, in that order.
inline std::string addOrReplaceCaption()
{
    return std::string("Добавить/Заменить файлы");
}
inline std::string addOrReplaceQuestion()
{
    return std::string("Вы хотите добавить файлы к уже выбранным или произвести замену?\n\r"
                       "Для замены нажмите кнопку Нет");
}
inline std::string removeCaption()
{
    return std::string("Удалить файлы из списка");
}
inline std::string removeQuestion()
{
    return std::string("Удалить выделенные файлы из списка?\n\rДля удаления нажмите кнопку Да");
}
inline std::string nothingHighlightedCaption()
{
    return std::string("Файлы не выбраны");
}
inline std::string nothingHighlighted()
{
    return std::string("Файлы для удаления не выбраны.");
}

inline std::string excelFileFilter()
{
    return std::string("Файл MS Excel (*.xls)");
}
inline std::string excelTemplateFilter()
{
    return std::string("Шаблон MS Excel (*.xlt)");
}

inline std::string manualFileName()
{
    return std::string("Руководство пользователя.doc");
}

// The message boxes' buttons read the same whatever language the desktop speaks: the questions
// name them.
inline std::string yesButton()
{
    return std::string("Да");
}
inline std::string noButton()
{
    return std::string("Нет");
}
inline std::string okButton()
{
    return std::string("OK");
}

// When nothing on the desktop opens a workbook or the manual.
inline std::string fileNotOpened(const std::string &path)
{
    return "Не удалось открыть файл \"" + path
           + "\": нет приложения, которое открывает такие файлы, или оно не запустилось.";
}
inline std::string fileNotFound(const std::string &path)
{
    return "Файл \"" + path + "\" не найден.";
}

// The report's own window, when the desktop has nothing to show it with.
inline std::string closeButton()
{
    return std::string("Закрыть");
}
inline std::string reportNotRead(const std::string &path, const std::string &reason)
{
    return "Не удалось прочитать отчёт \"" + path + "\": " + reason;
}

inline std::string unknownError()
{
    return std::string("Неизвестная ошибка");
}

} // namespace zort::ui_text
