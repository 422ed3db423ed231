#pragma once

// The writable properties of the settings objects that the process tests
// change, taken once and written back after every test, so that a test sees
// the program's start-up settings whichever tests ran before it in the same
// process.

#include <QMetaProperty>
#include <QObject>
#include <QVariant>
#include <QVector>

class SettingsSnapshot
{
public:
    // The current values of the settings singletons (built here when needed).
    static SettingsSnapshot take();
    // Writes every value back through its setter; only changed ones notify.
    void restore() const;

private:
    struct Value
    {
        QObject *object;
        QMetaProperty property;
        QVariant value;
    };
    QVector<Value> m_values;
};
