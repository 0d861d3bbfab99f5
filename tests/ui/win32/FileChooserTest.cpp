// OpenDialog1 on Windows: the real file-open dialog, driven as a user would type into it.
#include "DialogDriver.h"
#include "Win32Api.h"
#include "Win32FileChooser.h"

#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>

using namespace zort::win32;
using namespace zort::win32::test;

namespace {

// The dialog's file-name box: a combo box in the current dialog, an edit in older ones.
void typeFileName(HWND dialog, const std::wstring &text)
{
    // Whichever of the two boxes the dialog has gets the text; SetDlgItemTextW sends no user edit
    // notice.
    const int box = GetDlgItem(dialog, cmb13) ? cmb13 : edt1;
    SetDlgItemTextW(dialog, box, text.c_str());
}

std::wstring fileNameBox(HWND dialog)
{
    // childText gives an empty string if the box is missing.
    return childText(dialog, GetDlgItem(dialog, cmb13) ? cmb13 : edt1);
}

// The dialog's current choice of filter, from 1.
int filterChoice(HWND dialog)
{
    // CB_GETCURSEL is zero-based, so the first filter reads as 1, and no selection (CB_ERR, -1)
    // reads as 0.
    return static_cast<int>(SendDlgItemMessageW(dialog, cmb1, CB_GETCURSEL, 0, 0)) + 1;
}

void chooseFilter(HWND dialog, int choice)
{
    // Setting the selection by message does not notify the dialog, so the two notices a user's
    // choice would send follow by hand.
    SendDlgItemMessageW(dialog, cmb1, CB_SETCURSEL, static_cast<WPARAM>(choice - 1), 0);
    for (WORD notice : {CBN_SELCHANGE, CBN_SELENDOK})
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, notice),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, cmb1)));
}

std::wstring filterNames(HWND dialog)
{
    std::wstring names;
    const LRESULT count = SendDlgItemMessageW(dialog, cmb1, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t name[128] {};
        SendDlgItemMessageW(dialog, cmb1, CB_GETLBTEXT, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(name));
        // Each name is followed by "|", so two filters read as "A|B|".
        names += std::wstring(name) + L"|";
    }
    return names;
}

// A folder of this test's own, made afresh.
std::filesystem::path testFolder()
{
    // The folder name is fixed, so it is removed first to drop files left by an earlier run.
    const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / L"zort-выбор файлов";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace

TEST(FileChooser, CancelChoosesNothingAndKeepsNothing)
{
    Win32FileChooser chooser;
    std::wstring shownFilters;
    int shownFilter = 0;
    bool readOnlyBox = true;
    // The action runs inside the dialog's own loop and records what it shows before pressing
    // Cancel.
    WhenDialogShows watch([&](HWND dialog) {
        shownFilters = filterNames(dialog);
        shownFilter = filterChoice(dialog);
        const HWND readOnly = GetDlgItem(dialog, chx1);
        readOnlyBox = readOnly && IsWindowVisible(readOnly);
        press(dialog, IDCANCEL);
    });
    EXPECT_TRUE(chooser.choose().empty());
    ASSERT_TRUE(watch.acted());
    EXPECT_EQ(shownFilters, L"Файл MS Excel|Шаблон MS Excel|");
    EXPECT_EQ(shownFilter, 1);
    EXPECT_FALSE(readOnlyBox);
    // A cancelled first use leaves no start name.
    EXPECT_EQ(chooser.startName(), L"");
}

TEST(FileChooser, ATypedNameOfAMissingFileComesBackAndTheNextUseStartsWithIt)
{
    const std::filesystem::path folder = testFolder();
    const std::filesystem::path missing = folder / L"нет такого.xls";
    Win32FileChooser chooser;
    {
        WhenDialogShows watch([&](HWND dialog) {
            // Filter 2 is chosen before the name is typed, so the test can check that both are
            // remembered.
            chooseFilter(dialog, 2);
            typeFileName(dialog, missing.native());
            press(dialog, IDOK);
        });
        const std::vector<std::filesystem::path> chosen = chooser.choose();
        ASSERT_TRUE(watch.acted());
        ASSERT_EQ(chosen.size(), 1u);
        // The typed file does not exist, yet it comes back as the choice.
        EXPECT_EQ(chosen.front(), missing);
    }
    EXPECT_EQ(chooser.startName(), missing.native());
    EXPECT_EQ(chooser.filterIndex(), 2u);

    // The next use, of either button, starts with that name and that filter.
    std::wstring startText;
    int startFilter = 0;
    WhenDialogShows watch([&](HWND dialog) {
        startText = fileNameBox(dialog);
        startFilter = filterChoice(dialog);
        press(dialog, IDCANCEL);
    });
    EXPECT_TRUE(chooser.choose().empty());
    ASSERT_TRUE(watch.acted());
    // The test only asks that the box contain the name, not equal it, and prints the box's text if
    // it does not.
    EXPECT_NE(startText.find(L"нет такого.xls"), std::wstring::npos)
            << std::string(startText.begin(), startText.end());
    EXPECT_EQ(startFilter, 2);
    // A cancelled use keeps what the last confirmed one left.
    EXPECT_EQ(chooser.startName(), missing.native());
}

TEST(FileChooser, ASelectionLongerThanAnyFixedBufferComesBackWholeTheFirstTime)
{
    const std::filesystem::path folder = testFolder();
    // 300 names of 230 characters: about 70,000 characters in all, more than 65,519.
    std::vector<std::wstring> names;
    std::wstring typed;
    for (int i = 0; i < 300; ++i) {
        // Each name is 4 digits, "_", 221 letters and ".xls", which is 230 characters.
        std::wstring name = std::to_wstring(1000 + i) + L"_" + std::wstring(221, L'ф') + L".xls";
        typed += L"\"" + name + L"\" ";
        names.push_back(std::move(name));
    }
    // The total counts the folder once plus each name and its separator: with 300 names that is
    // the folder's length plus 69,300.
    const std::size_t total = std::accumulate(
            names.begin(), names.end(), folder.native().size(),
            [](std::size_t sum, const std::wstring &name) { return sum + name.size() + 1; });
    ASSERT_GT(total, 65519u);

    Win32FileChooser chooser;
    chooser.setOwner(nullptr);
    // First into the folder, by a name in it, so that the names typed next are the folder's.
    {
        WhenDialogShows watch([&](HWND dialog) {
            typeFileName(dialog, (folder / L"start.xls").native());
            press(dialog, IDOK);
        });
        // This first confirmed use makes the folder the dialog's starting place for the next use.
        ASSERT_EQ(chooser.choose().size(), 1u);
    }
    int dialogsShown = 0;
    WhenDialogShows watch([&](HWND dialog) {
        ++dialogsShown;
        typeFileName(dialog, typed);
        press(dialog, IDOK);
    });
    const std::vector<std::filesystem::path> chosen = chooser.choose();
    ASSERT_TRUE(watch.acted());
    // One dialog means the long selection was not retried with a larger buffer.
    EXPECT_EQ(dialogsShown, 1);
    ASSERT_EQ(chosen.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(chosen[i], folder / names[i]) << i;
    // After a multiple choice, the start name is the first chosen file's full path.
    EXPECT_EQ(chooser.startName(), (folder / names.front()).native());
    // The folder is removed at the end because its name is shared with the other tests.
    std::filesystem::remove_all(folder);
}
