#pragma once

#include "app/TextRowListModel.h"
#include "vision/KLocatingTable.h"

// Mark table of the vision dialog (QML "autoLocationModel"): mark number,
// theoretical and actual position, module number and recognition template.
// The table always shows at least the locator's minimum number of rows, the
// ones without a mark left empty. The locator reads its cells back through
// KLocatingTable.
class AutoLocationModel : public TextRowListModel, public KLocatingTable
{
    Q_OBJECT

public:
    explicit AutoLocationModel(QObject *parent = nullptr);
    static AutoLocationModel *instance();
    static QString contextName() { return QStringLiteral("autoLocationModel"); }
    // Queued connections from the mark locator's table signals.
    void connectSignals();
    // Plugs it in as the locating table the locator reads. Idempotent.
    static void connectSeams();
    QString cell(int row, int role) const override { return field(row, role); }

    Q_INVOKABLE void append(const QString &No, const QString &theory, const QString &actual, const QString &moduleNo,
                            const QString &formwork = QString());
    Q_INVOKABLE void setLocatorData(int idx, const QVariant &value, int role = Qt::EditRole);
    // value receives the field; outside the rows or roles it keeps what it held.
    Q_INVOKABLE void getData(int idx, QString &value, int role = Qt::EditRole);
    // Removes the row, renumbers the marks behind it and pads with an empty row
    // when fewer than the minimum remain.
    Q_INVOKABLE void deleteData(int idx);

private slots:
    void onAppend(const QString &No, const QString &theory, const QString &actual, const QString &moduleNo,
                  const QString &formwork);
    void onClear();
    void onSetData(int index, const QString &str, int role);
    // The minimum number of empty rows, replacing whatever was there.
    void onInit();
    void onDeleteData(int index);

private:
    static int minimumRows();
};
