// The real system message boxes of the Windows window: caption, text, icon, buttons and the
// default one, read from the box on screen, and the answer the click gives back.
#include "DialogDriver.h"
#include "Win32Prompter.h"

#include <gtest/gtest.h>
#include <string>

using namespace zort::win32;
using namespace zort::win32::test;

namespace {

bool isStatic(HWND window)
{
    wchar_t name[16] {};
    GetClassNameW(window, name, 16);
    return std::wstring(name) == L"Static";
}

bool visibleButton(HWND box, int id)
{
    const HWND button = GetDlgItem(box, id);
    return button && IsWindowVisible(button);
}

// What a box showed, read while it was open.
struct SeenBox
{
    std::wstring caption;
    std::wstring text;
    HICON icon = nullptr;
    bool hasYes = false;
    bool hasNo = false;
    bool hasOk = false;
    int defaultButton = 0;
};

// Reads the box that the next call shows and presses the given button.
class BoxReader
{
public:
    explicit BoxReader(int answer)
        : m_watch([this, answer](HWND box) {
            m_seen.caption = windowText(box);
            // The text and the icon are the box's two static controls.
            for (HWND child = GetWindow(box, GW_CHILD); child;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                if (!isStatic(child) || !IsWindowVisible(child))
                    continue;
                if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
                    m_seen.icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
                else
                    m_seen.text = windowText(child);
            }
            m_seen.hasYes = visibleButton(box, IDYES);
            m_seen.hasNo = visibleButton(box, IDNO);
            m_seen.hasOk = visibleButton(box, IDOK);
            // The default button is the one Enter presses: it starts with the focus.
            m_seen.defaultButton = GetDlgCtrlID(GetFocus());
            press(box, answer);
        })
    { }
    const SeenBox &seen() const { return m_seen; }
    bool shown() const { return m_watch.acted(); }

private:
    SeenBox m_seen;
    WhenDialogShows m_watch;
};

HICON systemIcon(LPCWSTR name)
{
    return LoadIconW(nullptr, name);
}

} // namespace

TEST(SystemMessageBox, QuestionHasYesAsDefaultAndAnswersByTheButtonPressed)
{
    struct Case
    {
        int press;
        bool expected;
    };
    for (const Case &one : {Case {IDYES, true}, Case {IDNO, false}}) {
        Win32Prompter prompter;
        BoxReader reader(one.press);
        const bool answer = prompter.askYesNo("Удалить файлы из списка",
                                              "Удалить выделенные файлы из списка?\n\rДля "
                                              "удаления нажмите кнопку Да");
        ASSERT_TRUE(reader.shown());
        EXPECT_EQ(answer, one.expected);
        EXPECT_EQ(reader.seen().caption, L"Удалить файлы из списка");
        // The line break as the question has it, line feed then carriage return.
        EXPECT_EQ(reader.seen().text,
                  L"Удалить выделенные файлы из списка?\n\rДля удаления нажмите кнопку Да");
        EXPECT_EQ(reader.seen().icon, systemIcon(IDI_QUESTION));
        EXPECT_TRUE(reader.seen().hasYes);
        EXPECT_TRUE(reader.seen().hasNo);
        EXPECT_FALSE(reader.seen().hasOk);
        EXPECT_EQ(reader.seen().defaultButton, IDYES);
    }
}

TEST(SystemMessageBox, EachKindShowsItsCaptionIconAndOneOkButton)
{
    struct Case
    {
        const char *kind;
        std::function<void(Win32Prompter &)> show;
        std::wstring caption;
        std::wstring text;
        LPCWSTR icon; // nullptr: no icon
    };
    const Case cases[] = {
            {"tell",
             [](Win32Prompter &p) { p.tell("Файлы не выбраны", "Файлы для удаления не выбраны."); },
             L"Файлы не выбраны", L"Файлы для удаления не выбраны.", IDI_QUESTION},
            {"plain message",
             [](Win32Prompter &p) { p.showMessage("Выберите документ для проверки."); },
             L"Модуль проверки по ЗОРТ", L"Выберите документ для проверки.", nullptr},
            {"warning", [](Win32Prompter &p) { p.warn("Файл \"C:\\a.xls\" не найден."); },
             L"Модуль проверки по ЗОРТ", L"Файл \"C:\\a.xls\" не найден.", IDI_WARNING},
            // The default error display closes a message with a full stop...
            {"error", [](Win32Prompter &p) { p.showError("Ошибка записи в файл отчёта 112"); },
             L"Модуль проверки по ЗОРТ", L"Ошибка записи в файл отчёта 112.", IDI_ERROR},
            // ...unless it ends in one or in a character that sorts before it.
            {"error ending in !", [](Win32Prompter &p) { p.showError("Нет места!"); },
             L"Модуль проверки по ЗОРТ", L"Нет места!", IDI_ERROR},
            {"error ending in )",
             [](Win32Prompter &p) { p.showError("List index out of bounds (0)"); },
             L"Модуль проверки по ЗОРТ", L"List index out of bounds (0)", IDI_ERROR},
    };
    for (const Case &one : cases) {
        SCOPED_TRACE(one.kind);
        Win32Prompter prompter;
        BoxReader reader(IDOK);
        one.show(prompter);
        ASSERT_TRUE(reader.shown());
        EXPECT_EQ(reader.seen().caption, one.caption);
        EXPECT_EQ(reader.seen().text, one.text);
        if (one.icon)
            EXPECT_EQ(reader.seen().icon, systemIcon(one.icon));
        else
            EXPECT_EQ(reader.seen().icon, nullptr);
        EXPECT_TRUE(reader.seen().hasOk);
        EXPECT_FALSE(reader.seen().hasYes);
        EXPECT_FALSE(reader.seen().hasNo);
    }
}

TEST(SystemMessageBox, QuestionBelongsToTheWindowAndKeepsItFromClicksWhileOpen)
{
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    Win32Prompter prompter;
    prompter.setOwner(owner);
    HWND boxOwner = nullptr;
    bool ownerEnabledDuring = true;
    WhenDialogShows watch([&](HWND box) {
        boxOwner = GetWindow(box, GW_OWNER);
        ownerEnabledDuring = IsWindowEnabled(owner) != FALSE;
        press(box, IDNO);
    });
    EXPECT_FALSE(prompter.askYesNo("Сообщение", "Вы действительно хотите выйти из программы?"));
    ASSERT_TRUE(watch.acted());
    EXPECT_EQ(boxOwner, owner);
    EXPECT_FALSE(ownerEnabledDuring);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}
