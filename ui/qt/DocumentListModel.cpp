/*
 * Presents a DocumentList to Qt views. Each entry is one row: its path is the display text and
 * tooltip, and its tick is the check state. The model is the list's observer for as long as it
 * lives. It turns each notification into the matching begin/end insert, remove or reset pair, or
 * into a dataChanged on the check state, so views keep their highlights on the right entries. The
 * only edit a view can make is a change of tick.
 */
#include "DocumentListModel.h"

#include "QtText.h"

namespace zort {

DocumentListModel::DocumentListModel(DocumentList &list, QObject *parent)
    : QAbstractListModel(parent)
    , m_list(list)
{
    // The list is held by reference and must outlive the model; the destructor detaches the model
    // so the list never notifies a destroyed observer.
    m_list.setObserver(this);
}

DocumentListModel::~DocumentListModel()
{
    m_list.setObserver(nullptr);
}

int DocumentListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so only the invisible root has rows.
    return parent.isValid() ? 0 : m_list.size();
}

QVariant DocumentListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return qt::pathText(m_list.path(index.row()));
    case Qt::CheckStateRole:
        return m_list.isTicked(index.row()) ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool DocumentListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole
        || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // Any value other than Qt::Checked, including partially checked, unticks the entry.
    m_list.setTicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags DocumentListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable
           | Qt::ItemNeverHasChildren;
}

void DocumentListModel::entriesAboutToBeAppended(int first, int last)
{
    beginInsertRows(QModelIndex(), first, last);
}

void DocumentListModel::entriesAppended()
{
    endInsertRows();
}

void DocumentListModel::entryAboutToBeRemoved(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
}

void DocumentListModel::entryRemoved()
{
    endRemoveRows();
}

void DocumentListModel::listAboutToBeCleared()
{
    beginResetModel();
}

void DocumentListModel::listCleared()
{
    endResetModel();
}

void DocumentListModel::ticksChanged(int first, int last)
{
    emit dataChanged(index(first), index(last), {Qt::CheckStateRole});
}

} // namespace zort
