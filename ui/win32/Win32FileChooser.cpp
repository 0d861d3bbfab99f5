#include "Win32FileChooser.h"

#include "Win32Api.h"
#include "Win32Texts.h"

#include <algorithm>
#include <stdexcept>

namespace zort::win32 {

namespace {

constexpr UINT_PTR confirmWatchId = 1;

// A request's size in characters, as the dialog answers it; 0 when it cannot tell.
std::size_t askedSize(HWND dialog, UINT request)
{
    const LRESULT size = SendMessageW(dialog, request, 0, 0);
    return size > 0 ? static_cast<std::size_t>(size) : 0;
}

} // namespace

std::vector<std::filesystem::path> Win32FileChooser::choose()
{
    m_buffers.clear();
    std::vector<wchar_t> &buffer =
            m_buffers.emplace_back(std::max(initialCapacity, m_lastName.size() + 1), L'\0');
    m_lastName.copy(buffer.data(), m_lastName.size());

    const std::wstring filter = texts::workbookFilter();
    OPENFILENAMEW request {};
    request.lStructSize = sizeof(request);
    request.hwndOwner = m_owner;
    request.lpstrFilter = filter.c_str();
    request.nFilterIndex = m_filterIndex;
    request.lpstrFile = buffer.data();
    request.nMaxFile = static_cast<DWORD>(buffer.size());
    request.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_ENABLESIZING
                    | OFN_ENABLEHOOK | OFN_NOCHANGEDIR;
    request.lpfnHook = &Win32FileChooser::hook;
    request.lCustData = reinterpret_cast<LPARAM>(this);

    m_request = &request;
    const BOOL confirmed = GetOpenFileNameW(&request);
    m_request = nullptr;
    if (!confirmed) {
        const DWORD error = CommDlgExtendedError();
        if (error == 0)
            return {};
        m_buffers.clear();
        // The dialog failed or could not hand over the selection: say so rather than act as if
        // the user had cancelled.
        throw std::runtime_error(texts::choiceFailed(error));
    }
    m_filterIndex = request.nFilterIndex;
    std::vector<std::filesystem::path> files;
    // The names are in the buffer the dialog was last given.
    {
        const wchar_t *text = request.lpstrFile;
        const wchar_t *end = text + request.nMaxFile;
        std::vector<std::wstring> parts;
        while (text < end && *text) {
            const wchar_t *stop = std::find(text, end, L'\0');
            parts.emplace_back(text, stop);
            text = stop + 1;
        }
        if (parts.size() == 1) {
            files.emplace_back(parts.front());
        } else if (parts.size() > 1) {
            const std::filesystem::path folder(parts.front());
            for (std::size_t i = 1; i < parts.size(); ++i)
                files.push_back(folder / parts[i]);
        }
    }
    m_buffers.clear();
    if (!files.empty())
        m_lastName = files.front().native();
    return files;
}

UINT_PTR CALLBACK Win32FileChooser::hook(HWND child, UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_NOTIFY)
        return 0;
    const auto *notice = reinterpret_cast<const OFNOTIFYW *>(lParam);
    auto *self = reinterpret_cast<Win32FileChooser *>(notice->lpOFN->lCustData);
    if (!self || !self->m_request)
        return 0;
    const HWND dialog = GetParent(child);
    switch (notice->hdr.code) {
    case CDN_INITDONE:
        // Typed names reach the buffer only when the user confirms: watch for that.
        SetWindowSubclass(dialog, &Win32FileChooser::confirmWatch, confirmWatchId,
                          reinterpret_cast<DWORD_PTR>(self));
        self->makeRoom(dialog);
        break;
    case CDN_SELCHANGE:
    case CDN_FOLDERCHANGE:
        self->makeRoom(dialog);
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CALLBACK Win32FileChooser::confirmWatch(HWND dialog, UINT message, WPARAM wParam,
                                                LPARAM lParam, UINT_PTR id, DWORD_PTR self)
{
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        auto *chooser = reinterpret_cast<Win32FileChooser *>(self);
        if (chooser->m_request)
            chooser->makeRoom(dialog);
    } else if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(dialog, &Win32FileChooser::confirmWatch, id);
    }
    return DefSubclassProc(dialog, message, wParam, lParam);
}

void Win32FileChooser::makeRoom(HWND dialog)
{
    // The chosen names come back as the folder followed by each name, every one closed by a
    // zero: never longer than the folder, the file-name box's text and a full path's margin.
    const std::size_t needed =
            askedSize(dialog, CDM_GETFOLDERPATH) + askedSize(dialog, CDM_GETSPEC) + MAX_PATH + 2;
    if (needed <= m_request->nMaxFile)
        return;
    std::vector<wchar_t> &larger = m_buffers.emplace_back(needed + needed / 2, L'\0');
    std::copy_n(m_request->lpstrFile, m_request->nMaxFile, larger.begin());
    m_request->lpstrFile = larger.data();
    m_request->nMaxFile = static_cast<DWORD>(larger.size());
}

} // namespace zort::win32
