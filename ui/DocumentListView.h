#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zort {

// The document list as it shows on screen. The entries and their ticks are DocumentList's; what
// is highlighted and which entry holds the focus belong to the view, as they do to a list box.
class DocumentListView
{
public:
    virtual ~DocumentListView() = default;

    // Several entries can be highlighted at once, with the shift and control keys.
    virtual void allowSeveralHighlights() = 0;
    // The highlighted entries' rows, in any order.
    virtual std::vector<int> highlightedRows() const = 0;
    // The row of the entry that holds the list's focus; none when the list has no entry there.
    virtual std::optional<int> focusRow() const = 0;
    // The width in pixels an entry's text (UTF-8) takes in the list's font.
    virtual int textWidth(const std::string &text) const = 0;
    // How far, in pixels, the list's text may reach before the list scrolls sideways.
    virtual void setHorizontalExtent(int pixels) = 0;
};

} // namespace zort
