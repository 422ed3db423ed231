#pragma once

// Every property value of an object by name, and the names whose values
// differ between two such snapshots.

#include <QMetaObject>
#include <QMetaProperty>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace PropertySnapshot {

inline QVariantMap take(const QObject &object)
{
    QVariantMap values;
    const QMetaObject *mo = object.metaObject();
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i)
        values.insert(QString::fromLatin1(mo->property(i).name()), mo->property(i).read(&object));
    return values;
}

inline QStringList changed(const QVariantMap &before, const QVariantMap &after)
{
    QStringList names;
    for (auto it = before.begin(); it != before.end(); ++it)
        if (after.value(it.key()) != it.value())
            names << it.key();
    return names;
}

} // namespace PropertySnapshot
