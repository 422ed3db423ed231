/*
 * Keeps rows of texts behind a list model and tells attached views of each change. Rows are added,
 * removed and moved between the matching begin and end calls, which views need to keep their
 * indexes right. A row holds exactly one text per field name, so a role that passes hasRole() can
 * index it directly.
 */
#include "app/TextRowListModel.h"

TextRowListModel::TextRowListModel(const QList<QByteArray> &fieldNames, QObject *parent)
    : QAbstractListModel(parent), m_fieldNames(fieldNames)
{
}

TextRowListModel::~TextRowListModel() = default;

int TextRowListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TextRowListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() != 0 || !hasRow(index.row()) || !hasRole(role))
        return QVariant();
    return m_rows[size_t(index.row())]->at(role - kFirstRole);
}

QHash<int, QByteArray> TextRowListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_fieldNames.size(); ++i)
        names.insert(kFirstRole + i, m_fieldNames.at(i));
    return names;
}

void TextRowListModel::clear()
{
    // An empty model would otherwise announce the range 0 to -1.
    if (m_rows.empty())
        return;
    beginRemoveRows(QModelIndex(), 0, int(m_rows.size()) - 1);
    m_rows.clear();
    endRemoveRows();
}

void TextRowListModel::appendRow(const QStringList &fields)
{
    // With three field names, five texts are cut to three and a single text is padded with two
    // empty ones.
    auto row = std::make_unique<QStringList>(fields.mid(0, m_fieldNames.size()));
    while (row->size() < m_fieldNames.size())
        row->append(QString());
    const int n = int(m_rows.size());
    beginInsertRows(QModelIndex(), n, n);
    m_rows.push_back(std::move(row));
    endInsertRows();
}

void TextRowListModel::setField(int idx, const QVariant &value, int role)
{
    if (!hasRow(idx) || !hasRole(role))
        return;
    (*m_rows[size_t(idx)])[role - kFirstRole] = value.toString();
    emit dataChanged(index(0), index(idx), {role});
}

QString TextRowListModel::field(int idx, int role) const
{
    if (!hasRow(idx) || !hasRole(role))
        return QString();
    return m_rows[size_t(idx)]->at(role - kFirstRole);
}

void TextRowListModel::removeRowAt(int idx)
{
    if (!hasRow(idx))
        return;
    beginRemoveRows(QModelIndex(), idx, idx);
    m_rows.erase(m_rows.begin() + idx);
    endRemoveRows();
}

void TextRowListModel::moveRowAt(int from, int before)
{
    const int count = int(m_rows.size());
    // Placing a row before itself or before its successor leaves the order as it is, and
    // beginMoveRows refuses such a move.
    if (!hasRow(from) || before < 0 || before > count || before == from || before == from + 1)
        return;
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), before);
    std::unique_ptr<QStringList> row = std::move(m_rows[size_t(from)]);
    m_rows.erase(m_rows.begin() + from);
    // The erase shifts later rows down by one: in A B C D, moving row 1 before row 3 inserts at 2
    // and gives A C B D.
    m_rows.insert(m_rows.begin() + (before > from ? before - 1 : before), std::move(row));
    endMoveRows();
}

void TextRowListModel::refill(int count, const QStringList &placeholder)
{
    // A count of zero or less leaves the model empty.
    clear();
    for (int i = 0; i < count; ++i)
        appendRow(placeholder);
}
