/*
 * Turns the columns of the current query result into roles, so that QML can read a field by its
 * name from a row's index.
 */
#include "app/TableViewModel.h"

#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

TableViewModel::TableViewModel(QObject *parent)
    : QSqlQueryModel(parent)
{
}

TableViewModel *TableViewModel::instance()
{
    static TableViewModel model;
    return &model;
}

TableViewModel *TableViewModel::capLogInstance()
{
    static TableViewModel model;
    return &model;
}

void TableViewModel::showNothing()
{
    static const QString name = QStringLiteral("tableViewModel.empty");
    QSqlDatabase empty = QSqlDatabase::database(name, false);
    // Added once only: adding a connection under a name already in use would replace the existing
    // one.
    if (!empty.isValid()) {
        empty = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        empty.setDatabaseName(QStringLiteral(":memory:"));
    }
    setQuery(QSqlQuery(empty));
}

QHash<int, QByteArray> TableViewModel::roleNames() const
{
    QHash<int, QByteArray> names;
    const QSqlRecord fields = record();
    for (int i = 0; i < fields.count(); ++i)
        names.insert(firstColumnRole + i, fields.fieldName(i).toUtf8());
    return names;
}

QVariant TableViewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // Role 258 reads column 1 of the index's row, whatever the index's own column; role 256 gives
    // column -1, thus an invalid index and an empty value.
    if (role >= Qt::UserRole)
        return QSqlQueryModel::data(this->index(index.row(), role - firstColumnRole), Qt::DisplayRole);
    return QSqlQueryModel::data(index, role);
}
