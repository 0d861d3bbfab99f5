/*
 * Shows a DocumentList in an owner-drawn Win32 list box with a tick column. The control observes
 * the list: append, removal, clear and tick notifications keep the box's rows in step with the
 * list, and fill() rebuilds them all. The parent's WM_DRAWITEM reaches draw(), which paints each
 * tick from the list and each text from the box. A subclass procedure catches clicks, the space
 * bar and dropped files. allowSeveralHighlights swaps in a new list box, because the selection
 * style is fixed when a box is created.
 */
#include "CheckListControl.h"

#include "WideText.h"
#include "Win32Api.h"

namespace zort::win32 {

namespace {

constexpr UINT_PTR listSubclassId = 1;

// Selects the list's font into a device context to measure it, then restores the previous font
// before releasing the context.
int textHeight(HWND window, HFONT font)
{
    HDC dc = GetDC(window);
    const HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics {};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    return metrics.tmHeight;
}

std::wstring itemText(HWND list, int row)
{
    // The length leaves out the terminator, so one more character is reserved. A row out of range
    // gives an empty text.
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    if (length == LB_ERR)
        return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied = SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row),
                                        reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied == LB_ERR ? 0 : static_cast<std::size_t>(copied));
    return text;
}

} // namespace

CheckListControl::CheckListControl(HWND parent, int id, const RECT &place, HFONT font)
    : m_parent(parent)
    , m_id(id)
    , m_place(place)
    , m_font(font)
{
    // Single highlighting, and no tab position to keep, for the first box.
    m_handle = create(0, nullptr);
}

CheckListControl::~CheckListControl()
{
    // The list stops calling this control once it is gone.
    if (m_list)
        m_list->setObserver(nullptr);
}

void CheckListControl::show(DocumentList &list)
{
    // Detaches from the previous list first, so only one list reports here. fill() then rebuilds
    // every row from the new list.
    if (m_list)
        m_list->setObserver(nullptr);
    m_list = &list;
    m_list->setObserver(this);
    fill();
}

void CheckListControl::stopShowing()
{
    if (m_list)
        m_list->setObserver(nullptr);
    m_list = nullptr;
}

HWND CheckListControl::create(DWORD selectionStyle, HWND after)
{
    // Sunken by a thin edge, not framed: the soft bevel of the window's design.
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL
                        | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT
                        | selectionStyle;
    // Fixed-height owner-drawn rows that keep their strings: draw() paints them and itemText reads
    // them back. There is no sort style, so LB_ADDSTRING appends rows in the list's order.
    // WS_EX_ACCEPTFILES lets drops arrive as WM_DROPFILES.
    HWND list = CreateWindowExW(WS_EX_STATICEDGE | WS_EX_ACCEPTFILES, WC_LISTBOXW, L"", style,
                                m_place.left, m_place.top, m_place.right - m_place.left,
                                m_place.bottom - m_place.top, m_parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(m_id)),
                                GetModuleHandleW(nullptr), nullptr);
    SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    // Entries as high as a line of the list's text.
    SendMessageW(list, LB_SETITEMHEIGHT, 0, textHeight(list, m_font));
    // Every box made here reports to this object through the subclass reference data, including an
    // old box that is being replaced.
    SetWindowSubclass(list, &CheckListControl::listProc, listSubclassId,
                      reinterpret_cast<DWORD_PTR>(this));
    if (after) {
        // In the tab order where the list it replaces stood.
        SetWindowPos(list, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return list;
}

void CheckListControl::fill()
{
    // Drawing is held back while the rows are rebuilt, then the whole box is repainted once.
    SendMessageW(m_handle, WM_SETREDRAW, FALSE, 0);
    SendMessageW(m_handle, LB_RESETCONTENT, 0, 0);
    if (m_list) {
        for (int row = 0; row < m_list->size(); ++row)
            SendMessageW(m_handle, LB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(m_list->path(row).c_str()));
    }
    SendMessageW(m_handle, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(m_handle, nullptr, TRUE);
}

bool CheckListControl::severalHighlights() const
{
    // Read from the style of the current box, so after a replacement it reports the new box's kind
    // of selection.
    return (GetWindowLongW(m_handle, GWL_STYLE) & LBS_EXTENDEDSEL) != 0;
}

void CheckListControl::allowSeveralHighlights()
{
    // A list box takes its kind of selection once, when it is made: a new one replaces it.
    if (severalHighlights())
        return;
    // Focus and the sideways scroll extent are read from the old box and given to the new one.
    // m_handle changes before fill() so that the rows go into the new box.
    HWND old = m_handle;
    const bool focused = GetFocus() == old;
    const LRESULT extent = SendMessageW(old, LB_GETHORIZONTALEXTENT, 0, 0);
    m_handle = create(LBS_EXTENDEDSEL, old);
    SendMessageW(m_handle, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent), 0);
    fill();
    DestroyWindow(old);
    if (focused)
        SetFocus(m_handle);
}

std::vector<int> CheckListControl::highlightedRows() const
{
    if (!severalHighlights()) {
        // A single-highlight box has at most one highlight; LB_ERR means none.
        const LRESULT row = SendMessageW(m_handle, LB_GETCURSEL, 0, 0);
        return row == LB_ERR ? std::vector<int> {} : std::vector<int> {static_cast<int>(row)};
    }
    const LRESULT count = SendMessageW(m_handle, LB_GETSELCOUNT, 0, 0);
    if (count <= 0)
        return {};
    // Sized by the count, then cut to what LB_GETSELITEMS actually copied; an error gives an empty
    // result.
    std::vector<int> rows(static_cast<std::size_t>(count));
    const LRESULT got = SendMessageW(m_handle, LB_GETSELITEMS, static_cast<WPARAM>(count),
                                     reinterpret_cast<LPARAM>(rows.data()));
    rows.resize(got == LB_ERR ? 0 : static_cast<std::size_t>(got));
    return rows;
}

std::optional<int> CheckListControl::focusRow() const
{
    const LRESULT count = SendMessageW(m_handle, LB_GETCOUNT, 0, 0);
    // The caret is the focused row, highlighted or not. An empty box or a caret out of range gives
    // no row.
    const LRESULT caret = SendMessageW(m_handle, LB_GETCARETINDEX, 0, 0);
    if (count <= 0 || caret < 0 || caret >= count)
        return std::nullopt;
    return static_cast<int>(caret);
}

int CheckListControl::textWidth(const std::string &text) const
{
    const std::wstring line = wide(text);
    // Measured with the list's font, so widths match what draw() paints.
    HDC dc = GetDC(m_handle);
    const HGDIOBJ previous = SelectObject(dc, m_font);
    SIZE size {};
    GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size);
    SelectObject(dc, previous);
    ReleaseDC(m_handle, dc);
    return size.cx;
}

void CheckListControl::setHorizontalExtent(int pixels)
{
    // A negative width becomes zero.
    SendMessageW(m_handle, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(std::max(pixels, 0)), 0);
}

int CheckListControl::tickColumnWidth() const
{
    const LRESULT height = SendMessageW(m_handle, LB_GETITEMHEIGHT, 0, 0);
    // The item height, or 13 when it cannot be read, plus three: rows 16 pixels high give a column
    // 19 pixels wide.
    return static_cast<int>(height > 0 ? height : 13) + 3;
}

void CheckListControl::draw(const DRAWITEMSTRUCT &item) const
{
    HDC dc = item.hDC;
    RECT row = item.rcItem;
    // itemID is -1 when the box has no rows.
    if (item.itemID == static_cast<UINT>(-1)) {
        // An empty list with the focus shows where the first entry would go.
        if (item.itemState & ODS_FOCUS)
            DrawFocusRect(dc, &row);
        return;
    }
    const int index = static_cast<int>(item.itemID);
    // The tick comes from the document list. With no list, or a row beyond its end, the box shows
    // unticked.
    const bool ticked = m_list && index < m_list->size() && m_list->isTicked(index);
    const bool highlighted = (item.itemState & ODS_SELECTED) != 0;

    FillRect(dc, &row, GetSysColorBrush(COLOR_WINDOW));
    const int height = row.bottom - row.top;
    // The box is at most 13 pixels and centred in the row: a 16-pixel row gives a 13-pixel box
    // that starts one pixel below the row's top.
    const int box = std::min(height, 13);
    RECT tick {row.left + 1, row.top + (height - box) / 2, 0, 0};
    tick.right = tick.left + box;
    tick.bottom = tick.top + box;
    DrawFrameControl(dc, &tick, DFC_BUTTON,
                     DFCS_BUTTONCHECK | DFCS_FLAT | (ticked ? DFCS_CHECKED : 0));

    RECT text = row;
    // The highlight covers only the text column, so the tick box keeps the window colour.
    text.left = row.left + tickColumnWidth();
    FillRect(dc, &text, GetSysColorBrush(highlighted ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const std::wstring line = itemText(item.hwndItem, index);
    const HGDIOBJ previous = SelectObject(dc, m_font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT words = text;
    words.left += 2;
    // DT_NOPREFIX draws an & in a path as itself rather than as an underline marker.
    DrawTextW(dc, line.c_str(), static_cast<int>(line.size()), &words,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, previous);
    if (item.itemState & ODS_FOCUS)
        DrawFocusRect(dc, &text);
}

int CheckListControl::itemAt(POINT client) const
{
    const LRESULT hit = SendMessageW(m_handle, LB_ITEMFROMPOINT, 0, MAKELPARAM(client.x, client.y));
    // A non-zero high word means the point lies outside the client area, which counts as no row.
    if (HIWORD(hit) != 0)
        return -1;
    return static_cast<int>(LOWORD(hit));
}

void CheckListControl::toggle(int row)
{
    // Only the list's tick changes here; the repaint comes through ticksChanged.
    if (m_list && row >= 0 && row < m_list->size())
        m_list->setTicked(row, !m_list->isTicked(row));
}

void CheckListControl::entriesAboutToBeAppended(int first, int last)
{
    // Kept until entriesAppended, when the new entries can be read.
    m_appendFirst = first;
    m_appendLast = last;
}

void CheckListControl::entriesAppended()
{
    // The range is inclusive: first 3 and last 4 add rows 3 and 4, each at the end of the box.
    for (int row = m_appendFirst; row <= m_appendLast && row < m_list->size(); ++row)
        SendMessageW(m_handle, LB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(m_list->path(row).c_str()));
}

void CheckListControl::entryAboutToBeRemoved(int row)
{
    // Deleted before the list removes the entry, while the row numbers of box and list still
    // agree.
    SendMessageW(m_handle, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
}

void CheckListControl::listCleared()
{
    SendMessageW(m_handle, LB_RESETCONTENT, 0, 0);
}

void CheckListControl::ticksChanged(int, int)
{
    // No erase is needed, because draw() fills each row's background itself.
    InvalidateRect(m_handle, nullptr, FALSE);
}

LRESULT CALLBACK CheckListControl::listProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                            UINT_PTR, DWORD_PTR self)
{
    auto *control = reinterpret_cast<CheckListControl *>(self);
    // Both the current box and one being replaced remove their subclass here as they are
    // destroyed.
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(list, &CheckListControl::listProc, listSubclassId);
        return DefSubclassProc(list, message, wParam, lParam);
    }
    // A replaced box stays subclassed until it is destroyed; its messages get default handling.
    if (list != control->m_handle)
        return DefSubclassProc(list, message, wParam, lParam);
    return control->onMessage(message, wParam, lParam);
}

LRESULT CheckListControl::onMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // Both clicks of a double-click act as single clicks first.
        const POINT point {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const int row = itemAt(point);
        // Adds the horizontal scroll position to get the unscrolled x. Scrolled 40 pixels, a click
        // at x 5 lands at 45, beyond a 19-pixel column, so it only highlights.
        const int across = point.x + GetScrollPos(m_handle, SB_HORZ);
        if (row >= 0 && across < tickColumnWidth())
            toggle(row);
        // Default handling then highlights the row and moves the focus as for any click; the
        // double-click event comes after that.
        const LRESULT result = DefSubclassProc(m_handle, message, wParam, lParam);
        if (message == WM_LBUTTONDBLCLK && m_events.doubleClicked)
            m_events.doubleClicked();
        return result;
    }
    case WM_KEYDOWN:
        // The key is not passed on. With no focus row, as in an empty box, nothing changes.
        if (wParam == VK_SPACE) {
            if (const std::optional<int> row = focusRow())
                toggle(*row);
            return 0;
        }
        break;
    case WM_CHAR:
        // The space bar ticks; it neither highlights nor searches.
        if (wParam == L' ')
            return 0;
        break;
    case WM_DROPFILES: {
        auto drop = reinterpret_cast<HDROP>(wParam);
        std::vector<std::filesystem::path> files;
        // Index 0xFFFFFFFF returns the file count. For each file, the name's length without the
        // terminator is read first, then the name is copied into a buffer one character longer.
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
            name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
            files.emplace_back(name);
        }
        // Releases the drop; the names have already been copied out.
        DragFinish(drop);
        // A drop with no files raises no event.
        if (m_events.filesDropped && !files.empty())
            m_events.filesDropped(std::move(files));
        return 0;
    }
    default:
        break;
    }
    return DefSubclassProc(m_handle, message, wParam, lParam);
}

} // namespace zort::win32
