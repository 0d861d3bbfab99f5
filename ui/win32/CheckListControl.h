#pragma once

#include "DocumentList.h"
#include "DocumentListView.h"
#include "Win32Api.h"

#include <filesystem>
#include <functional>
#include <vector>

namespace zort::win32 {

// CheckListBox1: an owner-drawn list box that shows the document list, a tick box before each
// entry. Ticks are the list's, highlights the list box's own selection, kept apart: a click on
// the tick box or the space bar on the focused entry changes the tick, a click on the text only
// highlights.
class CheckListControl : public DocumentListView, private DocumentListObserver
{
public:
    struct Events
    {
        std::function<void()> doubleClicked;
        std::function<void(std::vector<std::filesystem::path>)> filesDropped;
    };

    // Creates the list box as a child of parent at the given client rectangle, with one
    // highlight at a time until allowSeveralHighlights(), as the window starts it.
    CheckListControl(HWND parent, int id, const RECT &place, HFONT font);
    ~CheckListControl() override;
    CheckListControl(const CheckListControl &) = delete;
    CheckListControl &operator=(const CheckListControl &) = delete;

    // The list it shows from now on; it must outlive this control or be replaced first.
    void show(DocumentList &list);
    // Shows no list from now on; the entries already shown stay on screen.
    void stopShowing();
    void setEvents(Events events) { m_events = std::move(events); }

    HWND handle() const { return m_handle; }
    // The parent hands its WM_DRAWITEM for this control here.
    void draw(const DRAWITEMSTRUCT &item) const;
    // The width of the tick box's column, in pixels: a click left of it changes a tick.
    int tickColumnWidth() const;

    void allowSeveralHighlights() override;
    std::vector<int> highlightedRows() const override;
    std::optional<int> focusRow() const override;
    int textWidth(const std::string &text) const override;
    void setHorizontalExtent(int pixels) override;

private:
    void entriesAboutToBeAppended(int first, int last) override;
    void entriesAppended() override;
    void entryAboutToBeRemoved(int row) override;
    void entryRemoved() override { }
    void listAboutToBeCleared() override { }
    void listCleared() override;
    void ticksChanged(int first, int last) override;

    HWND create(DWORD selectionStyle, HWND after);
    void fill();
    bool severalHighlights() const;
    int itemAt(POINT client) const;
    void toggle(int row);
    static LRESULT CALLBACK listProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR id, DWORD_PTR self);
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_parent;
    int m_id;
    RECT m_place;
    HFONT m_font;
    HWND m_handle = nullptr;
    DocumentList *m_list = nullptr;
    int m_appendFirst = 0;
    int m_appendLast = -1;
    Events m_events;
};

} // namespace zort::win32
