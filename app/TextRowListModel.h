#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QStringList>

#include <memory>
#include <vector>

// Rows of display texts for the calibration and locating screens. Field i of a
// row is role 257 + i under the name the subclass gives it; every field is
// text the producer has already formatted. Indices outside the rows and roles
// the class lacks are ignored without a notification.
class TextRowListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int kFirstRole = Qt::UserRole + 1;

    ~TextRowListModel() override;

    // A list: a valid parent has no rows.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Removes every row; an empty model announces nothing.
    Q_INVOKABLE void clear();

protected:
    TextRowListModel(const QList<QByteArray> &fieldNames, QObject *parent);

    bool hasRole(int role) const { return role >= kFirstRole && role < kFirstRole + m_fieldNames.size(); }
    bool hasRow(int idx) const { return idx >= 0 && idx < int(m_rows.size()); }

    // Adds one row at the end; missing fields are empty.
    void appendRow(const QStringList &fields);
    // One field of one row; dataChanged covers rows 0 to idx for that role.
    void setField(int idx, const QVariant &value, int role);
    // Text of one field, or an empty string outside the rows and roles.
    QString field(int idx, int role) const;
    void removeRowAt(int idx);
    // Moves row from to stand before row before (rowCount() for the end),
    // announced as one move; a move that keeps the order does nothing.
    void moveRowAt(int from, int before);
    // Clears, then appends count copies of the placeholder one by one.
    void refill(int count, const QStringList &placeholder);

private:
    const QList<QByteArray> m_fieldNames;
    std::vector<std::unique_ptr<QStringList>> m_rows;
};
