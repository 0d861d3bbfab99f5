#pragma once

#include "ResourceIds.h"
#include "UiTexts.h"

#include <array>
#include <string>

namespace zort::win32 {

// The controls' numbers. None is IDOK or IDCANCEL: the window has no default or cancel button.
enum ControlId : int {
    idFillForm = 1001,
    idChoiceFile,
    idVerificationData,
    idQuit,
    idCheckList,
    idCheckAll,
    idUncheckAll,
    idInvertCheck,
    idCleanList,
    idHelp,
};

// One control of the window: where it stands in client pixels at 96 dots per inch, and what it
// shows. A caption is drawn on the button; a tooltip names a button that shows its image alone.
struct ControlPlace
{
    ControlId id;
    const char *name;
    int left;
    int top;
    int width;
    int height;
    // Each a text of its own or none.
    std::string (*caption)();
    std::string (*tooltip)();
    int image;
};

inline constexpr int clientWidth = 662;
inline constexpr int clientHeight = 187;
inline constexpr int buttonImageSize = 24;

// In tab order.
inline constexpr std::array<ControlPlace, 10> windowLayout {{
        {idFillForm, "btnFillForm", 8, 8, 145, 33, &ui_text::fillFormCaption, nullptr,
         ZORT_IMAGE_FILL_FORM},
        {idChoiceFile, "btnChoiceFile", 8, 48, 145, 33, &ui_text::choiceFileCaption, nullptr,
         ZORT_IMAGE_CHOICE_FILE},
        {idVerificationData, "btnVerificationData", 8, 88, 145, 33, &ui_text::verificationCaption,
         nullptr, ZORT_IMAGE_VERIFICATION},
        {idQuit, "btnQuit", 8, 128, 145, 33, &ui_text::quitCaption, nullptr, ZORT_IMAGE_QUIT},
        {idCheckList, "CheckListBox1", 160, 9, 447, 169, nullptr, nullptr, 0},
        {idCheckAll, "btnCheckAll", 616, 8, 38, 33, nullptr, &ui_text::checkAllTip,
         ZORT_IMAGE_CHECK_ALL},
        {idUncheckAll, "btnUncheckAll", 616, 41, 38, 36, nullptr, &ui_text::uncheckAllTip,
         ZORT_IMAGE_UNCHECK_ALL},
        {idInvertCheck, "btnInvertCheck", 616, 77, 38, 33, nullptr, &ui_text::invertCheckTip,
         ZORT_IMAGE_INVERT_CHECK},
        {idCleanList, "btnCleanList", 616, 111, 38, 33, nullptr, &ui_text::cleanListTip,
         ZORT_IMAGE_CLEAN_LIST},
        {idHelp, "btnHelp", 616, 144, 38, 33, nullptr, &ui_text::helpTip, ZORT_IMAGE_HELP},
}};

} // namespace zort::win32
