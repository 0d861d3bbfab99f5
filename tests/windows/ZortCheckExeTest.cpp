// zort-check.exe as a user runs it on Windows: wide arguments, paths with drive letters and
// Cyrillic names, the report in Windows-1251 with CR LF, the console's code page, exit statuses.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

namespace fs = std::filesystem;

namespace {

struct ChildRun
{
    // If CreateProcessW fails, GetExitCodeProcess is never called and the status keeps this value.
    DWORD status = 0xFFFFFFFF;
    std::string out; // the bytes as printed
    std::string err;
};

// A file that cannot be opened reads as an empty string, because both iterators are then at the
// end.
std::string contents(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One argument as the C runtime's command-line parser reads it back.
std::wstring quoted(const std::wstring &argument)
{
    std::wstring text = L"\"";
    std::size_t slashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        text.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        text += c;
    }
    text.append(slashes * 2, L'\\');
    return text + L"\"";
}

// Text in a code page, for comparing with what the program wrote.
std::string inCodePage(UINT codePage, const std::wstring &text)
{
    // The first call, with no buffer, returns the size needed, and the second fills the buffer.
    // Because the length is given explicitly, no terminator is counted or written. If needed is 0
    // the result is an empty string.
    const int size = static_cast<int>(text.size());
    const int needed =
            WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), size, bytes.data(), needed, nullptr, nullptr);
    return bytes;
}

class ZortCheckExe : public testing::Test
{
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH + 1];
        // The length returned leaves out the terminator and includes the trailing backslash, so
        // the folder name is joined directly after it.
        const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        ASSERT_GT(length, 0u);
        m_folder = fs::path(std::wstring(temp, length))
                   / (L"zort-check-Формы за год-" + std::to_wstring(GetCurrentProcessId()));
        fs::create_directories(m_folder);
        for (const char *name :
             {"form-0606024-clean.xls", "form-0606026-errors.xls", "unknown-0710001.xls"})
            fs::copy_file(fs::path(ZORT_SOURCE_DIR) / "examples" / name, m_folder / name,
                          fs::copy_options::overwrite_existing);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    ChildRun run(const std::vector<std::wstring> &arguments) const
    {
        // make_preferred turns any forward slashes into backslashes before the program path is
        // quoted as the first argument.
        std::wstring line = quoted(fs::path(ZORT_CHECK_EXE).make_preferred().native());
        for (const std::wstring &argument : arguments)
            line += L" " + quoted(argument);
        // The handles must be inheritable, and CreateProcessW below must pass TRUE, for the child
        // to write into them.
        SECURITY_ATTRIBUTES inherit {sizeof inherit, nullptr, TRUE};
        const fs::path outPath = m_folder / L"stdout.bin";
        const fs::path errPath = m_folder / L"stderr.bin";
        // Output goes to files, not pipes, so a child that prints a lot never blocks waiting for a
        // reader. The files live in m_folder and are removed with it.
        HANDLE out = CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        HANDLE err = CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOW startup {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        // STARTF_USESTDHANDLES takes all three handles, so the test's own standard input is passed
        // on.
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process {};
        ChildRun result;
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                           &startup, &process)) {
            // The wait is at most 60 seconds. A child still running after that reports the
            // still-active code instead of its exit status.
            WaitForSingleObject(process.hProcess, 60000);
            GetExitCodeProcess(process.hProcess, &result.status);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
        CloseHandle(out);
        CloseHandle(err);
        result.out = contents(outPath);
        result.err = contents(errPath);
        return result;
    }

    fs::path m_folder;
};

TEST_F(ZortCheckExe, ChecksACyrillicFolderIntoAReportInWindows1251WithCrLf)
{
    const fs::path report = m_folder / L"Отчёт об ошибках.txt";
    // The report path comes right after --report, and the folder to check comes last.
    const ChildRun r = run({L"--report", report.native(), m_folder.native()});
    EXPECT_EQ(r.status, 1u) << r.err; // the errors form fails its checks
    const std::string text = contents(report);
    ASSERT_FALSE(text.empty()) << r.err;
    // Every line ends in CR LF, and the file lines spell the path as Windows does.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << "a bare line feed at " << at;
    for (const wchar_t *name :
         {L"form-0606024-clean.xls", L"form-0606026-errors.xls", L"unknown-0710001.xls"}) {
        const std::string fileLine =
                inCodePage(1251, L"Файл: " + (m_folder / name).native() + L"\r\n");
        EXPECT_NE(text.find(fileLine), std::string::npos) << "no file line for " << name;
    }
    EXPECT_NE(text.find(inCodePage(1251, L"Ошибки в документе не найдены.\r\n")),
              std::string::npos);
}

// A name with a character the ANSI code page lacks reaches the program whole: it comes from
// the wide command line, not from argv.
TEST_F(ZortCheckExe, ANameOutsideTheAnsiCodePageIsOpened)
{
    // The Greek letters are missing from Windows-1251, while the Cyrillic word is present.
    const fs::path greek = m_folder / L"Ωμέγα форма.xls";
    fs::copy_file(m_folder / L"form-0606024-clean.xls", greek);
    const fs::path report = m_folder / L"report.txt";
    const ChildRun r = run({L"--report", report.native(), greek.native()});
    EXPECT_EQ(r.status, 0u) << r.err;
    // The report keeps what Windows-1251 has and writes "?" for the rest.
    EXPECT_NE(contents(report).find(inCodePage(1251, L"????? форма.xls\r\n")), std::string::npos)
            << contents(report);
}

TEST_F(ZortCheckExe, DumpsAWorkbookInACyrillicFolder)
{
    const ChildRun r = run({L"--dump", (m_folder / L"form-0606024-clean.xls").native()});
    EXPECT_EQ(r.status, 0u) << r.err;
    EXPECT_NE(r.out.find("\"format\": \"BIFF8\""), std::string::npos) << r.out;
    // The sheet names are JSON's own UTF-8, whatever the console's code page.
    EXPECT_NE(r.out.find("\"Титульный\""), std::string::npos) << r.out;
}

TEST_F(ZortCheckExe, PrintsInTheConsolesCodePage)
{
    const ChildRun r = run({(m_folder / L"form-0606024-clean.xls").native()});
    EXPECT_EQ(r.status, 0u) << r.err;
    // GetConsoleOutputCP gives 0 when the process has no console, and then the OEM code page is
    // assumed.
    UINT codePage = GetConsoleOutputCP();
    if (codePage == 0)
        codePage = GetOEMCP();
    EXPECT_NE(r.out.find(inCodePage(codePage, L"Ошибки в документе не найдены.")),
              std::string::npos)
            << r.out;
}

TEST_F(ZortCheckExe, ComplainsInTheConsolesCodePage)
{
    const ChildRun r = run({L"--no-such-option"});
    EXPECT_EQ(r.status, 64u);
    UINT codePage = GetConsoleOutputCP();
    if (codePage == 0)
        codePage = GetOEMCP();
    EXPECT_NE(r.err.find(inCodePage(codePage, L"Неизвестный параметр")), std::string::npos)
            << r.err;
}

TEST_F(ZortCheckExe, ExitStatusesSayWhatHappened)
{
    const struct
    {
        std::vector<std::wstring> arguments;
        DWORD status;
    } cases[] = {
            {{(m_folder / L"form-0606024-clean.xls").native()}, 0},
            {{(m_folder / L"form-0606026-errors.xls").native()}, 1},
            {{(m_folder / L"unknown-0710001.xls").native()}, 1},
            {{(m_folder / L"нет такого.xls").native()}, 1}, // an unknown document
            {{L"--report", (m_folder / L"нет папки" / L"Errors.txt").native(),
              (m_folder / L"form-0606024-clean.xls").native()},
             2},
            {{L"--no-such-option"}, 64},
    };
    for (const auto &c : cases) {
        const ChildRun r = run(c.arguments);
        EXPECT_EQ(r.status, c.status) << r.err;
    }
}

TEST_F(ZortCheckExe, ReportsAReportFileItCannotWriteByWindowsNumber)
{
    const fs::path report = m_folder / L"занят.txt";
    // The file is created empty, then opened with share mode 0, so the child's attempt to open it
    // for writing fails.
    std::ofstream(report) << "";
    // Another program holds the report open and shares nothing.
    const HANDLE holder = CreateFileW(report.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const ChildRun r =
            run({L"--report", report.native(), (m_folder / L"form-0606024-clean.xls").native()});
    // The holder stays open until the child has exited, so the failure cannot depend on timing.
    CloseHandle(holder);
    EXPECT_EQ(r.status, 2u);
    EXPECT_NE(r.err.find("I/O error 32"), std::string::npos) << r.err;
}

} // namespace
