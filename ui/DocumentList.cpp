/*
 * Keeps the ordered list of workbook entries and their ticks, and reports each change to an
 * optional observer: an "about to" call before the vector changes and a matching call after it, so
 * a view can follow row by row. Tick changes made in bulk are reported as one range over all rows.
 */
#include "DocumentList.h"

#include <algorithm>
#include <functional>

namespace zort {

void DocumentList::append(const std::vector<std::filesystem::path> &paths)
{
    if (paths.empty())
        return;
    // The new entries' rows follow the current last row: with 3 entries and 2 paths, rows 3 to 4
    // are announced.
    const int first = size();
    if (m_observer)
        m_observer->entriesAboutToBeAppended(first, first + static_cast<int>(paths.size()) - 1);
    for (const std::filesystem::path &path : paths)
        m_entries.push_back(DocumentEntry {path, false});
    if (m_observer)
        m_observer->entriesAppended();
}

void DocumentList::clear()
{
    if (m_entries.empty())
        return;
    if (m_observer)
        m_observer->listAboutToBeCleared();
    m_entries.clear();
    if (m_observer)
        m_observer->listCleared();
}

void DocumentList::setAllTicked(bool ticked)
{
    for (DocumentEntry &entry : m_entries)
        entry.ticked = ticked;
    announceTicks();
}

void DocumentList::invertTicks()
{
    for (DocumentEntry &entry : m_entries)
        entry.ticked = !entry.ticked;
    announceTicks();
}

void DocumentList::removeEntries(std::vector<int> rows)
{
    // Working from the highest row down leaves lower rows in place, so the indices still to come
    // stay valid; {1, 3, 1} becomes {3, 1}.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows) {
        if (row < 0 || row >= size())
            continue;
        if (m_observer)
            m_observer->entryAboutToBeRemoved(row);
        m_entries.erase(m_entries.begin() + row);
        if (m_observer)
            m_observer->entryRemoved();
    }
}

std::vector<std::filesystem::path> DocumentList::paths() const
{
    std::vector<std::filesystem::path> result;
    result.reserve(m_entries.size());
    for (const DocumentEntry &entry : m_entries)
        result.push_back(entry.path);
    return result;
}

const std::filesystem::path &DocumentList::path(int row) const
{
    // A negative row turns into a huge index, so at() throws std::out_of_range for it, as for a
    // row past the end.
    return m_entries.at(static_cast<size_t>(row)).path;
}

bool DocumentList::isTicked(int row) const
{
    return m_entries.at(static_cast<size_t>(row)).ticked;
}

void DocumentList::setTicked(int row, bool ticked)
{
    DocumentEntry &entry = m_entries.at(static_cast<size_t>(row));
    // An unchanged tick returns without telling the observer.
    if (entry.ticked == ticked)
        return;
    entry.ticked = ticked;
    if (m_observer)
        m_observer->ticksChanged(row, row);
}

void DocumentList::announceTicks()
{
    // The whole list is announced even where no tick changed; an empty list is skipped because it
    // would give the range 0 to -1.
    if (m_observer && !m_entries.empty())
        m_observer->ticksChanged(0, size() - 1);
}

} // namespace zort
