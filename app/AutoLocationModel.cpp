/*
 * Mirrors the mark locator's results in a five-column table and serves the same cells back to it
 * as the locating table. Changes arrive through queued signals, so a cell read right after a
 * signal was emitted may still hold its old text. onInit() fills the table with the minimum number
 * of blank rows, and deleteData() keeps it from falling below that number.
 */
#include "app/AutoLocationModel.h"

#include "vision/CMarkLocatorAction.h"

AutoLocationModel::AutoLocationModel(QObject *parent)
    : TextRowListModel({"No", "theory", "actual", "moduleNo", "formwork"}, parent)
{
}

AutoLocationModel *AutoLocationModel::instance()
{
    static AutoLocationModel model;
    return &model;
}

void AutoLocationModel::connectSeams()
{
    // A function is handed over instead of the object, so the model need not exist until the table
    // is asked for.
    KLocatingTable::setProvider([]() -> KLocatingTable * { return instance(); });
}

int AutoLocationModel::minimumRows()
{
    return CMarkLocatorAction::instance()->minModelCount();
}

void AutoLocationModel::connectSignals()
{
    CMarkLocatorAction *locator = CMarkLocatorAction::instance();
    connect(locator, &CMarkLocatorAction::initTableData, this, &AutoLocationModel::onInit, Qt::QueuedConnection);
    connect(locator, &CMarkLocatorAction::showTableData, this, &AutoLocationModel::onAppend, Qt::QueuedConnection);
    connect(locator, &CMarkLocatorAction::clearTableData, this, &AutoLocationModel::onClear, Qt::QueuedConnection);
    connect(locator, &CMarkLocatorAction::setTableData, this, &AutoLocationModel::onSetData, Qt::QueuedConnection);
    connect(locator, &CMarkLocatorAction::deleteMarkData, this, &AutoLocationModel::onDeleteData,
            Qt::QueuedConnection);
}

void AutoLocationModel::append(const QString &No, const QString &theory, const QString &actual,
                               const QString &moduleNo, const QString &formwork)
{
    appendRow({No, theory, actual, moduleNo, formwork});
}

void AutoLocationModel::setLocatorData(int idx, const QVariant &value, int role)
{
    setField(idx, value, role);
}

void AutoLocationModel::getData(int idx, QString &value, int role)
{
    if (hasRow(idx) && hasRole(role))
        value = field(idx, role);
}

void AutoLocationModel::deleteData(int idx)
{
    if (!hasRow(idx))
        return;
    // Row k becomes row k - 1, whose 1-based number is k; empty rows stay unnumbered.
    const int count = rowCount();
    // Numbers are corrected before the removal, while k still counts the old rows. Deleting row 1
    // of marks 1 to 4 writes "2" into row 2 and "3" into row 3, and the removal then leaves 1, 2,
    // 3.
    for (int k = idx + 1; k < count; ++k) {
        if (!field(k, kFirstRole).isEmpty())
            setLocatorData(k, QString::number(k), kFirstRole);
    }
    removeRowAt(idx);
    // One row was removed, so one blank row is enough to restore the minimum.
    if (rowCount() < minimumRows())
        appendRow({});
}

void AutoLocationModel::onAppend(const QString &No, const QString &theory, const QString &actual,
                                 const QString &moduleNo, const QString &formwork)
{
    append(No, theory, actual, moduleNo, formwork);
}

void AutoLocationModel::onClear()
{
    clear();
}

void AutoLocationModel::onSetData(int index, const QString &str, int role)
{
    setLocatorData(index, str, role);
}

void AutoLocationModel::onInit()
{
    refill(minimumRows(), {});
}

void AutoLocationModel::onDeleteData(int index)
{
    deleteData(index);
}
