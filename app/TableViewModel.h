#pragma once

#include <QSqlQueryModel>

// The result of a log or production query as QML sees it: every column of the
// current result is a role (257 + column, named by the field), read in the
// row of the index. Two instances: the log records ("tableModel") and the
// production records ("capLogTableModel").
class TableViewModel : public QSqlQueryModel
{
    Q_OBJECT

public:
    explicit TableViewModel(QObject *parent = nullptr);
    static TableViewModel *instance();
    static TableViewModel *capLogInstance();

    // The role of column 0; Qt's first user role is one below it.
    static constexpr int firstColumnRole = Qt::UserRole + 1;

    // Empties the view with a result of a connection of its own, never
    // closed: the model then holds nothing of the log database, which may
    // close and open again while the model lives on.
    void showNothing();

    QHash<int, QByteArray> roleNames() const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
