#pragma once

// Helpers of the parameter managers and settings back-ends, beside the guarded
// access of settings/SettingAccess.h: loading texts and list elements from a
// stored section, and the three- or four-decimal rounding before a section is
// written.

#include "common/CLocaleFormat.h"
#include "settings/SettingAccess.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>

namespace ParamAccess {

// Formats with a printf pattern in the C locale and reads the text back, so the
// value becomes exactly what the stored text says ("%.3f": 1.23456 -> 1.235).
inline double roundedC(double value, const char *format)
{
    return parseDoubleC(formatC(format, value).c_str());
}

// Every element of a list rounded as roundedC does, in place under the list's
// mutex; no signal.
inline void roundElements(QMutex &mutex, QList<double> &list, const char *format)
{
    QMutexLocker lock(&mutex);
    for (double &value : list)
        value = roundedC(value, format);
}

// A text loaded from a stored section: assigned under its mutex, no signal.
inline void loadText(QMutex &mutex, QString &field, const QString &value)
{
    QMutexLocker lock(&mutex);
    field = value;
}

// Writes element i of a stored array into element i of the list, in place,
// for every i both have; each element is written under the list's mutex and
// signalled after the unlock, changed or not. Surplus array elements are
// dropped and a non-array writes nothing, so nothing lands outside the list.
template <class T, class Convert, class Emit>
void loadElements(QMutex &mutex, QList<T> &list, const QJsonValue &value, Convert convert, Emit emitChanged)
{
    if (!value.isArray())
        return;
    const QJsonArray array = value.toArray();
    for (int i = 0; i < array.size(); ++i) {
        {
            QMutexLocker lock(&mutex);
            if (i >= list.size())
                return;
            list[i] = convert(array.at(i));
        }
        emitChanged();
    }
}

} // namespace ParamAccess
