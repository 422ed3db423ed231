/*
 * Gives calibration dialogs a table of text rows that start out black. Constructor and slots are
 * protected, so a subclass sets the placeholder count and connects its producer. onAppend() adds
 * behind existing rows, placeholders included, unless onClear() ran first.
 */
#include "app/CalibPointTableModel.h"

CalibPointTableModel::CalibPointTableModel(int placeholderRows, QObject *parent)
    : TextRowListModel({"No", "theory", "actual", "offset", "strColor"}, parent), m_placeholderRows(placeholderRows)
{
}

void CalibPointTableModel::append(const QString &No, const QString &theory, const QString &actual,
                                  const QString &offset)
{
    appendRow({No, theory, actual, offset, QStringLiteral("black")});
}

void CalibPointTableModel::onAppend(const QString &No, const QString &theory, const QString &actual,
                                    const QString &offset)
{
    append(No, theory, actual, offset);
}

void CalibPointTableModel::onClear()
{
    clear();
}

void CalibPointTableModel::onInit()
{
    refill(m_placeholderRows, {QString(), QString(), QString(), QString(), QStringLiteral("black")});
}
