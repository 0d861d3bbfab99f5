/*
 * Reads the program's words into a CommandLine without acting on them, and builds the help text.
 * Each option word is split by optionWord. Values and flags are gathered in one pass; a malformed
 * option stops it at once. Only after the whole line is read does a fixed precedence choose the
 * action: help, then version, then dump, then check. wrapped lays the help's prose out for a
 * terminal.
 */
#include "CommandLine.h"

#include "Platform.h"
#include "ReportLocation.h"
#include "Utf8Text.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace zort::cli {

namespace {

// Builds the help paragraph on where the window writes its report. It names the file beside the
// executable and whichever place defaultReportPlace picks at this moment.
std::string windowReportPlace()
{
    const std::string besideProgram =
            platform::pathText((platform::executableFolder() / "Errors.txt").make_preferred());
    const std::string now = defaultReportPlace() == ReportPlace::ProgramFolder
                                    ? "рядом с программой"
                                    : "в папку данных пользователя, так как папка программы "
                                      "закрыта для записи";
    return "Окно (zort) пишет свой отчёт «Errors.txt» рядом с программой, " + besideProgram
           + ", а где эта папка закрыта для записи (программа установлена для всей системы), — в "
             "папку данных пользователя для zort; сейчас отчёт пишется "
           + now + ".";
}

// The text split at each separator, empty pieces kept or not.
std::vector<std::string_view> split(std::string_view text, char separator, bool keepEmpty)
{
    // Each pass takes the text up to the next separator. An empty text gives one empty piece when
    // keepEmpty is set and none otherwise. For example, "a,,b" gives a, "", b with keepEmpty and
    // a, b without.
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        // With no separator left, npos as the length takes the rest of the text.
        const std::string_view piece =
                text.substr(start, end == std::string_view::npos ? end : end - start);
        if (keepEmpty || !piece.empty())
            pieces.push_back(piece);
        if (end == std::string_view::npos)
            return pieces;
        start = end + 1;
    }
}

std::string helpText()
{
    const std::string about =
            "Проверяет книги отчётных форм (формы «.xls», шаблоны «.xlt») так же, как окно "
            "zort: каждый ПУТЬ — одна отмеченная строка списка одной проверки, в том порядке, в "
            "каком пути указаны; папка означает свои файлы «.xls» и «.xlt» в порядке имён.\n"
            "\n"
            "Без --report отчёт выводится в кодировке терминала (UTF-8), строки кончаются "
            "переводом строки. С --report ФАЙЛ отчёт пишется в ФАЙЛ точно так, как его пишет "
            "окно: Windows-1251, строки кончаются CR LF.\n"
            "\n"
            + windowReportPlace()
            + "\n"
              "\n"
              "Код завершения: 0 — все книги распознаны, ни одна проверка не нарушена; 1 — "
              "нарушена проверка или книга не распознана; 2 — проверка прервана ошибкой (её "
              "сообщение выводится в стандартный поток ошибок) или проверять нечего; 64 — "
              "неверная командная строка.";
    const std::string options =
            "Параметры:\n"
            "  -h, --help        Показать эту справку.\n"
            "  -v, --version     Показать версию.\n"
            "  --report ФАЙЛ     Записать отчёт в ФАЙЛ.\n"
            "  --json            Вывести один объект JSON: для каждой книги её путь, код,\n"
            "                    распознана ли она, строки заголовка и нарушенные проверки.\n"
            "  --dump ФАЙЛ       Вывести в JSON, что программа читает в ФАЙЛЕ (листы, имена,\n"
            "                    таблицы), и ничего больше не делать.\n"
            "\n"
            "Аргументы:\n"
            "  ПУТЬ...           Книга формы или папка с ними.\n";
    // Only the prose goes through wrapped; the options block is already laid out in columns and is
    // kept as written.
    return "Использование: zort-check [параметры] ПУТЬ...\n" + wrapped(about) + "\n\n" + options;
}

// One command-line word that names an option: its name and, for "--name=value", the value.
struct OptionWord
{
    std::string name;
    std::optional<std::string> value;
};

OptionWord optionWord(const std::string &argument)
{
    const std::size_t equals = argument.find('=');
    // Only a word starting with "--" can carry a value, split at its first '='. So "--report=a=b"
    // gives the value "a=b", while "-h=1" stays whole and later fails as an unknown option.
    if (argument.starts_with("--") && equals != std::string::npos && equals > 0)
        return {argument.substr(0, equals), argument.substr(equals + 1)};
    return {argument, std::nullopt};
}

} // namespace

// Widths are counted in characters, not bytes, so Cyrillic words measure as they show.
std::string wrapped(const std::string &text, const std::string &indent)
{
    const std::size_t indentWidth = characterCount(indent);
    std::string result;
    bool firstLine = true;
    const auto addLine = [&](const std::string &line) {
        // A blank line gets no indent, so paragraph breaks carry no trailing spaces.
        if (!firstLine)
            result += '\n';
        firstLine = false;
        if (!line.empty())
            result += indent + line;
    };
    // Empty lines are kept so paragraph breaks survive. Empty words are dropped, so a run of
    // spaces becomes one.
    for (const std::string_view paragraph : split(text, '\n', true)) {
        std::string line;
        std::size_t lineWidth = 0;
        for (const std::string_view word : split(paragraph, ' ', false)) {
            const std::size_t wordWidth = characterCount(word);
            // The break needs a non-empty line, so an over-long word is placed anyway and stands
            // alone. For example, indent 2, a line of 70 and a word of 8 give 2+70+1+8 = 81 > 79,
            // so the word starts a new line.
            if (!line.empty() && indentWidth + lineWidth + 1 + wordWidth > 79) {
                addLine(line);
                line.clear();
                lineWidth = 0;
            }
            if (!line.empty()) {
                line += ' ';
                ++lineWidth;
            }
            line += word;
            lineWidth += wordWidth;
        }
        addLine(line);
    }
    return result;
}

CommandLine parseCommandLine(const std::vector<std::string> &arguments)
{
    CommandLine result;
    bool help = false;
    bool version = false;
    bool dump = false;
    bool emptyPath = false;
    int reports = 0;
    bool optionsEnded = false;
    const auto fail = [&result](const std::string &error) {
        result.error = error;
        result.action = CommandLine::Action::UsageError;
        return result;
    };

    // Starts at 1, because the first word is the program's name.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // After "--", a word without a leading '-', or a lone "-" is a path.
        if (optionsEnded || !argument.starts_with('-') || argument == "-") {
            // An empty path is only noted here, so that --help or --version anywhere on the line
            // still wins.
            emptyPath = emptyPath || argument.empty();
            result.paths.push_back(platform::pathFromText(argument));
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionWord word = optionWord(argument);
        if (word.name == "--report" || word.name == "--dump") {
            std::string value;
            // Without "=", the next word is taken as the value even when it starts with '-'.
            if (word.value)
                value = *word.value;
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            else
                return fail("После «" + word.name + "» нужно имя файла.");
            // Catches "--report=" and an empty next word alike.
            if (value.empty())
                return fail("После «" + word.name + "» нужно имя файла.");
            if (word.name == "--report") {
                // Every --report is counted while the last one is kept; a repeat is refused after
                // the loop. A repeated --dump simply keeps its last file.
                ++reports;
                result.reportFile = platform::pathFromText(value);
            } else {
                dump = true;
                result.dumpFile = platform::pathFromText(value);
            }
            continue;
        }
        // A flag such as "--json=1" is refused rather than having its value ignored.
        if (word.value)
            return fail("Параметр «" + word.name + "» не принимает значения.");
        if (word.name == "--json")
            result.json = true;
        else if (word.name == "--help" || word.name == "-h" || word.name == "-?")
            help = true;
        else if (word.name == "--version" || word.name == "-v")
            version = true;
        else
            return fail("Неизвестный параметр «" + argument + "».");
    }

    if (help) {
        // Only the help looks at the window's report folder.
        result.helpText = helpText();
        result.action = CommandLine::Action::Help;
        return result;
    }
    if (version) {
        result.action = CommandLine::Action::Version;
        return result;
    }
    if (dump) {
        // A dump takes exactly its file: any path, --report or --json with it is a usage error.
        if (!result.paths.empty() || reports > 0 || result.json)
            return fail("С «--dump» указывается один ФАЙЛ и ничего больше.");
        result.action = CommandLine::Action::Dump;
        return result;
    }
    if (result.paths.empty())
        return fail("Не указано ни одной книги или папки.");
    // Checked after the no-paths case, so a line of only an empty word reports the empty path.
    if (emptyPath)
        return fail("Указан пустой путь.");
    if (reports > 1)
        return fail("Параметр «--report» указан больше одного раза.");
    result.action = CommandLine::Action::Check;
    return result;
}

} // namespace zort::cli
