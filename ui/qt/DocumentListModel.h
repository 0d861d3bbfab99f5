#pragma once

#include "DocumentList.h"

#include <QAbstractListModel>

namespace zort {

// The document list as Qt's views see it: one row per entry, its path as text and tooltip, its
// tick as the check state. Follows every change of the list, so that the view keeps its
// highlights on the entries they were on.
class DocumentListModel : public QAbstractListModel, private DocumentListObserver
{
    Q_OBJECT
public:
    DocumentListModel(DocumentList &list, QObject *parent = nullptr);
    ~DocumentListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void entriesAboutToBeAppended(int first, int last) override;
    void entriesAppended() override;
    void entryAboutToBeRemoved(int row) override;
    void entryRemoved() override;
    void listAboutToBeCleared() override;
    void listCleared() override;
    void ticksChanged(int first, int last) override;

    DocumentList &m_list;
};

} // namespace zort
