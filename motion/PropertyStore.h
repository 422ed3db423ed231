#pragma once

// Property setters of the motion services: store and tell whether the value
// changed, so the setter emits its signal only on a change.

#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include <atomic>

template<typename T>
inline bool storeValue(std::atomic<T> &stored, T value)
{
    return stored.exchange(value) != value;
}

inline bool storeText(QMutex &mutex, QString &stored, const QString &value)
{
    QMutexLocker lock(&mutex);
    if (stored == value)
        return false;
    stored = value;
    return true;
}

inline QString readText(QMutex &mutex, const QString &stored)
{
    QMutexLocker lock(&mutex);
    return stored;
}
