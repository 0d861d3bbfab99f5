#pragma once

#include "CheckRun.h"

#include <filesystem>
#include <vector>

namespace zort {

// Told of every change to the document list, so that a view can follow it row by row and keep
// its highlights on the entries they were on.
class DocumentListObserver
{
public:
    virtual ~DocumentListObserver() = default;
    virtual void entriesAboutToBeAppended(int first, int last) = 0;
    virtual void entriesAppended() = 0;
    virtual void entryAboutToBeRemoved(int row) = 0;
    virtual void entryRemoved() = 0;
    virtual void listAboutToBeCleared() = 0;
    virtual void listCleared() = 0;
    virtual void ticksChanged(int first, int last) = 0;
};

// The list of workbooks to check: full paths in the order they were added (duplicates allowed),
// each with its own tick. What is highlighted is the view's, kept apart from the ticks.
class DocumentList
{
public:
    // At most one observer; nullptr for none. It must outlive the list or be unset first.
    void setObserver(DocumentListObserver *observer) { m_observer = observer; }

    // New entries go to the end, clear.
    void append(const std::vector<std::filesystem::path> &paths);
    void clear();
    void setAllTicked(bool ticked);
    void invertTicks();
    // Removes the given rows, working from the last to the first; rows not in the list are
    // passed over.
    void removeEntries(std::vector<int> rows);

    const std::vector<DocumentEntry> &entries() const { return m_entries; }
    int size() const { return static_cast<int>(m_entries.size()); }
    std::vector<std::filesystem::path> paths() const;
    const std::filesystem::path &path(int row) const;
    bool isTicked(int row) const;
    void setTicked(int row, bool ticked);

    // True while the list holds files the user chose; decides whether adding files first asks
    // to add or replace.
    bool ListFilled() const { return m_listFilled; }
    void setListFilled(bool filled) { m_listFilled = filled; }

private:
    void announceTicks();

    std::vector<DocumentEntry> m_entries;
    bool m_listFilled = false;
    DocumentListObserver *m_observer = nullptr;
};

} // namespace zort
