#include "CommandLine.h"

#include "Platform.h"
#include "ReportLocation.h"

#include <QDir>

#include <optional>

namespace zort::cli {

namespace {

QString windowReportPlace()
{
    const QString besideProgram = QDir(platform::executableFolder()).filePath("Errors.txt");
    const QString now = defaultReportPlace() == ReportPlace::ProgramFolder
                                ? QStringLiteral("рядом с программой")
                                : QStringLiteral("в папку данных пользователя, так как папка "
                                                 "программы закрыта для записи");
    return QStringLiteral("Окно (zort) пишет свой отчёт «Errors.txt» рядом с программой, %1, а "
                          "где эта папка закрыта для записи (программа установлена для всей "
                          "системы), — в папку данных пользователя для zort; сейчас отчёт "
                          "пишется %2.")
            .arg(QDir::toNativeSeparators(besideProgram), now);
}

// The paragraphs broken into lines of at most 79 characters for a terminal; a word longer than
// that (a long path) stands on a line of its own.
QString wrapped(const QString &text, const QString &indent = QString())
{
    QStringList lines;
    for (const QString &paragraph : text.split(u'\n')) {
        QString line;
        for (const QString &word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            if (!line.isEmpty() && indent.size() + line.size() + 1 + word.size() > 79) {
                lines << indent + line;
                line.clear();
            }
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        lines << (line.isEmpty() ? QString() : indent + line);
    }
    return lines.join(u'\n');
}

QString helpText()
{
    const QString about = QStringLiteral(
            "Проверяет книги отчётных форм (формы «.xls», шаблоны «.xlt») так же, как окно "
            "zort: каждый ПУТЬ — одна отмеченная строка списка одной проверки, в том порядке, в "
            "каком пути указаны; папка означает свои файлы «.xls» и «.xlt» в порядке имён.\n"
            "\n"
            "Без --report отчёт выводится в кодировке терминала (UTF-8), строки кончаются "
            "переводом строки. С --report ФАЙЛ отчёт пишется в ФАЙЛ точно так, как его пишет "
            "окно: Windows-1251, строки кончаются CR LF.\n"
            "\n"
            "%1\n"
            "\n"
            "Код завершения: 0 — все книги распознаны, ни одна проверка не нарушена; 1 — "
            "нарушена проверка или книга не распознана; 2 — проверка прервана ошибкой (её "
            "сообщение выводится в стандартный поток ошибок) или проверять нечего; 64 — "
            "неверная командная строка.");
    const QString options = QStringLiteral(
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
            "  ПУТЬ...           Книга формы или папка с ними.\n");
    return QStringLiteral("Использование: zort-check [параметры] ПУТЬ...\n")
           + wrapped(about.arg(windowReportPlace())) + QStringLiteral("\n\n") + options;
}

// One command-line word that names an option: its name and, for "--name=value", the value.
struct OptionWord
{
    QString name;
    std::optional<QString> value;
};

OptionWord optionWord(const QString &argument)
{
    const qsizetype equals = argument.indexOf(u'=');
    if (argument.startsWith(QLatin1String("--")) && equals > 0)
        return {argument.left(equals), argument.mid(equals + 1)};
    return {argument, std::nullopt};
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine result;
    bool help = false;
    bool version = false;
    bool dump = false;
    int reports = 0;
    bool optionsEnded = false;
    const auto fail = [&result](const QString &error) {
        result.error = error;
        result.action = CommandLine::Action::UsageError;
        return result;
    };

    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (optionsEnded || !argument.startsWith(u'-') || argument == QLatin1String("-")) {
            result.paths << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        const OptionWord word = optionWord(argument);
        const bool takesFile =
                word.name == QLatin1String("--report") || word.name == QLatin1String("--dump");
        if (takesFile) {
            QString value;
            if (word.value) {
                value = *word.value;
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                return fail(QStringLiteral("После «%1» нужно имя файла.").arg(word.name));
            }
            if (value.isEmpty())
                return fail(QStringLiteral("После «%1» нужно имя файла.").arg(word.name));
            if (word.name == QLatin1String("--report")) {
                ++reports;
                result.reportFile = value;
            } else {
                dump = true;
                result.dumpFile = value;
            }
            continue;
        }
        if (word.value)
            return fail(QStringLiteral("Параметр «%1» не принимает значения.").arg(word.name));
        if (word.name == QLatin1String("--json"))
            result.json = true;
        else if (word.name == QLatin1String("--help") || word.name == QLatin1String("-h")
                 || word.name == QLatin1String("-?"))
            help = true;
        else if (word.name == QLatin1String("--version") || word.name == QLatin1String("-v"))
            version = true;
        else
            return fail(QStringLiteral("Неизвестный параметр «%1».").arg(argument));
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
        if (!result.paths.isEmpty() || reports > 0 || result.json)
            return fail(QStringLiteral("С «--dump» указывается один ФАЙЛ и ничего больше."));
        result.action = CommandLine::Action::Dump;
        return result;
    }
    if (result.paths.isEmpty())
        return fail(QStringLiteral("Не указано ни одной книги или папки."));
    if (result.paths.contains(QString()))
        return fail(QStringLiteral("Указан пустой путь."));
    if (reports > 1)
        return fail(QStringLiteral("Параметр «--report» указан больше одного раза."));
    result.action = CommandLine::Action::Check;
    return result;
}

} // namespace zort::cli
