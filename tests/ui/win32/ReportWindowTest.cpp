// The report in the program's own window, for a desktop with nothing to show a text file with.
#include "DialogDriver.h"
#include "MainWindow.h"

#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

using namespace zort::win32;
using namespace zort::win32::test;

namespace {

// Each test gets a new folder in the temporary directory and a new main window; TearDown destroys
// the window before it removes the folder.
class ReportWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder name holds Cyrillic letters, so the report path goes through wide-character
        // file names.
        folder = std::filesystem::temp_directory_path() / L"zort-отчёт";
        std::filesystem::create_directories(folder);
        window = std::make_unique<MainWindow>(GetModuleHandleW(nullptr));
    }
    void TearDown() override
    {
        window.reset();
        // Messages still queued for the destroyed window are handled here, before the next test
        // builds its own window.
        pumpMessages();
        // With an error_code, remove_all reports a failure there instead of throwing, so a file
        // left open cannot fail TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(ReportWindowTest, ShowsTheReportsWindows1251TextLineByLine)
{
    const std::filesystem::path report = folder / "Errors.txt";
    {
        // "Файл: C:\а.xls", CR LF, "Ошибки в документе не найдены.", a bare LF, "***".
        std::ofstream file(report, std::ios::binary);
        file << "\xD4\xE0\xE9\xEB: C:\\\xE0.xls\r\n"
                "\xCE\xF8\xE8\xE1\xEA\xE8 \xE2 \xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xE5 \xED\xE5 "
                "\xED\xE0\xE9\xE4\xE5\xED\xFB.\n***";
    }
    window->showReportItself(report);
    const HWND shown = window->reportWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(IsWindowVisible(shown));
    EXPECT_EQ(GetWindow(shown, GW_OWNER), window->handle());
    HWND text = FindWindowExW(shown, nullptr, L"Edit", nullptr);
    ASSERT_NE(text, nullptr);
    // The file's CR LF and its bare LF both come out as CR LF, the line break an edit control
    // needs to start a new line.
    EXPECT_EQ(windowText(text), L"Файл: C:\\а.xls\r\nОшибки в документе не найдены.\r\n***");
    EXPECT_TRUE(GetWindowLongW(text, GWL_STYLE) & ES_READONLY);
    EXPECT_NE(windowText(shown).find(L"Errors.txt"), std::wstring::npos);

    // Closed, it hides; the next report comes into the same window.
    SendMessageW(shown, WM_CLOSE, 0, 0);
    // The handle is still used below, so closing only hid the window and did not destroy it.
    EXPECT_FALSE(IsWindowVisible(shown));
    {
        std::ofstream(report, std::ios::binary) << "2";
    }
    window->showReportItself(report);
    EXPECT_EQ(window->reportWindow(), shown);
    EXPECT_EQ(windowText(FindWindowExW(shown, nullptr, L"Edit", nullptr)), L"2");
}

TEST_F(ReportWindowTest, AReportThatCannotBeReadIsAnErrorNamingIt)
{
    const std::filesystem::path missing = folder / "Errors.txt";
    try {
        window->showReportItself(missing);
        FAIL() << "no error";
    } catch (const std::runtime_error &error) {
        const std::string message = error.what();
        // rfind from position 0 can match only at the start, so this checks that the message
        // begins with the prefix.
        EXPECT_EQ(message.rfind("Не удалось прочитать отчёт \"", 0), 0u) << message;
        EXPECT_NE(message.find("Errors.txt"), std::string::npos) << message;
    }
}
