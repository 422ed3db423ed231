/*
 * Fills a three-column text list from the focus service's signals, each slot passing its arguments
 * on to the row functions of the base class. The connections are queued, so a signal emitted from
 * another thread changes rows only in the event loop of the model's own thread.
 */
#include "app/AutoFocusListModel.h"

#include "vision/CAutoFocus.h"

AutoFocusListModel::AutoFocusListModel(QObject *parent)
    : TextRowListModel({"Info", "Color", "Start"}, parent)
{
}

AutoFocusListModel *AutoFocusListModel::instance()
{
    static AutoFocusListModel model;
    return &model;
}

void AutoFocusListModel::append(const QString &strInfo, const QString &color)
{
    appendRow({strInfo, color, QString()});
}

void AutoFocusListModel::setAutoFocusData(int idx, const QVariant &value, int role)
{
    setField(idx, value, role);
}

// Call once: a second call would connect each signal again and append every message twice.
void AutoFocusListModel::connectSignals()
{
    CAutoFocus *focus = CAutoFocus::instance();
    connect(focus, &CAutoFocus::showInfo, this, &AutoFocusListModel::onAppend, Qt::QueuedConnection);
    connect(focus, &CAutoFocus::clearInfo, this, &AutoFocusListModel::onClear, Qt::QueuedConnection);
    connect(focus, &CAutoFocus::setData, this, &AutoFocusListModel::onSetData, Qt::QueuedConnection);
}

void AutoFocusListModel::onAppend(const QString &strInfo, const QString &color)
{
    append(strInfo, color);
}

void AutoFocusListModel::onClear()
{
    clear();
}

void AutoFocusListModel::onSetData(int index, const QString &str, int role)
{
    setAutoFocusData(index, str, role);
}
