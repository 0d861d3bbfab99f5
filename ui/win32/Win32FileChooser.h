#pragma once

#include "FileChooser.h"
#include "Win32Api.h"

#include <list>
#include <string>
#include <vector>

namespace zort::win32 {

// OpenDialog1: the system's file-open dialog with the two workbook filters, several files at a
// time, no read-only box, names of files that do not exist accepted as typed. It keeps the first
// chosen name and the filter from one confirmed use to the next.
//
// The dialog writes the chosen names into a buffer of ours, and gives up on a selection that
// does not fit. The buffer grows with the selection as the user makes it and once more when the
// user confirms, so that no selection is too long and the user is never asked twice. Watching
// the selection takes a hook, which on Windows Vista and later gives the Explorer-style dialog of
// Windows XP rather than the newer one: the price of returning every name the user chose.
class Win32FileChooser : public FileChooser
{
public:
    void setOwner(HWND owner) { m_owner = owner; }
    std::vector<std::filesystem::path> choose() override;

    // What the next use starts with: the file-name box's text and the filter (1 for ".xls").
    const std::wstring &startName() const { return m_lastName; }
    DWORD filterIndex() const { return m_filterIndex; }

    // The buffer the dialog is given at first, in characters.
    static constexpr std::size_t initialCapacity = 32 * 1024;

private:
    static UINT_PTR CALLBACK hook(HWND child, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK confirmWatch(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR self);
    // Makes the buffer hold whatever the dialog's folder and file-name box would give.
    void makeRoom(HWND dialog);
    std::vector<std::filesystem::path> chosenFiles() const;

    HWND m_owner = nullptr;
    std::wstring m_lastName;
    DWORD m_filterIndex = 1;

    // Valid while the dialog is open. Buffers are only added, never freed before the dialog
    // ends: the dialog may still hold an earlier one.
    OPENFILENAMEW *m_request = nullptr;
    std::list<std::vector<wchar_t>> m_buffers;
};

} // namespace zort::win32
