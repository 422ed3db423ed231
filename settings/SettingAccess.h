#pragma once

// Guarded access and JSON conversions shared by the settings objects. Lists and
// texts are copied and compared under their own mutex; change signals go out
// after the mutex is released, so a connected slot may call the getter.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPointF>
#include <QString>

#include <cmath>
#include <limits>

namespace SettingAccess {

template <class T>
QList<T> filled(int count, const T &value)
{
    QList<T> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list.append(value);
    return list;
}

template <class T>
T copy(QMutex &mutex, const T &field)
{
    QMutexLocker lock(&mutex);
    return field;
}

// Unlocked fields: true when the value differed and was stored.
template <class T>
bool change(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// True when the value differed and was stored.
template <class T>
bool assign(QMutex &mutex, T &field, const T &value)
{
    QMutexLocker lock(&mutex);
    if (field == value)
        return false;
    field = value;
    return true;
}

// The element from one copy, or the neutral value (0, false, "") outside the list.
template <class T>
T getAt(QMutex &mutex, const QList<T> &list, int idx)
{
    if (idx < 0)
        return T();
    const QList<T> snapshot = copy(mutex, list);
    return idx < snapshot.size() ? snapshot.at(idx) : T();
}

// Range check and write under one lock; false leaves the list untouched.
template <class T>
bool setAt(QMutex &mutex, QList<T> &list, int idx, const T &value)
{
    if (idx < 0)
        return false;
    QMutexLocker lock(&mutex);
    if (idx >= list.size())
        return false;
    list[idx] = value;
    return true;
}

// JSON readers: a value of the wrong type reads as 0, false or "".
inline double jsonDouble(const QJsonValue &v) { return v.isDouble() ? v.toDouble() : 0.0; }
inline bool jsonBool(const QJsonValue &v) { return v.isBool() && v.toBool(); }
inline QString jsonString(const QJsonValue &v) { return v.isString() ? v.toString() : QString(); }

// A whole number within the 32-bit range, else 0.
inline int jsonInt(const QJsonValue &v)
{
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()))
        return 0;
    return std::trunc(d) == d ? int(d) : 0;
}

// Any number truncated toward zero; numbers outside the 32-bit range read as 0.
inline int jsonTruncatedInt(const QJsonValue &v)
{
    if (!v.isDouble())
        return 0;
    const double d = std::trunc(v.toDouble());
    if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()))
        return 0;
    return int(d);
}

// [x, y]; missing or non-numeric coordinates read as 0, a non-array as (0, 0).
inline QPointF jsonPoint(const QJsonValue &v)
{
    const QJsonArray a = v.toArray();
    return QPointF(a.size() > 0 ? jsonDouble(a.at(0)) : 0.0, a.size() > 1 ? jsonDouble(a.at(1)) : 0.0);
}

template <class T>
QJsonArray toJsonArray(const QList<T> &list)
{
    QJsonArray array;
    for (const T &v : list)
        array.append(v);
    return array;
}

inline QJsonArray toJsonArray(const QPointF &p) { return QJsonArray{p.x(), p.y()}; }

// Hands element i of an array to write(i, element) until the array or the
// list ends (write returns false past the list). A non-array writes nothing.
template <class Write>
void readElements(const QJsonValue &value, Write write)
{
    if (!value.isArray())
        return;
    const QJsonArray array = value.toArray();
    for (int i = 0; i < array.size(); ++i) {
        if (!write(i, array.at(i)))
            break;
    }
}

// Stores element idx of a list under key; a list too short for idx adds nothing.
template <class T>
void putElement(QJsonObject &object, const QString &key, const QList<T> &list, int idx)
{
    if (idx >= 0 && idx < list.size())
        object.insert(key, QJsonValue(list.at(idx)));
}

} // namespace SettingAccess
