/*
 * Records an object's change signals, makes changed values to set on it, and compares or prints
 * what comes back. NotifyCounter has to exist before the change, since its spies record only later
 * emissions; its counts then add up until clear(). Both same() and text() pass their values
 * through plain() first, so a mismatch is judged and printed from the same form.
 */
#pragma once

// Helpers of the settings tests: counting every change signal of an object and
// making values that differ from a property's current one.

#include <QList>
#include <QMetaObject>
#include <QMetaProperty>
#include <QObject>
#include <QPointF>
#include <QSignalSpy>
#include <QStringList>
#include <QVariant>

#include <map>
#include <ostream>
#include <memory>
#include <vector>

namespace SettingsTest {

// One QSignalSpy per notify signal of the object's own properties.
class NotifyCounter
{
public:
    explicit NotifyCounter(QObject *object)
    {
        // Starting at propertyOffset() leaves out inherited properties such as objectName; only
        // those declared by the object's most derived class get a spy.
        const QMetaObject *mo = object->metaObject();
        for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            // The "2" is the prefix that the SIGNAL() macro adds, which QSignalSpy expects in a
            // signature given as text.
            const QByteArray signature = QByteArray("2") + p.notifySignal().methodSignature();
            m_spies[p.name()] = std::make_unique<QSignalSpy>(object, signature.constData());
        }
    }
    int count(const QByteArray &name) const
    {
        auto it = m_spies.find(name);
        // -1 marks a name without a spy, as opposed to 0 for a signal that has not fired.
        return it == m_spies.end() ? -1 : it->second->count();
    }
    int total() const
    {
        // Spies are kept per property, so one emission of a signal shared by two properties adds 2
        // here.
        int n = 0;
        for (const auto &s : m_spies)
            n += s.second->count();
        return n;
    }
    QStringList emitted() const
    {
        QStringList names;
        for (const auto &s : m_spies)
            if (s.second->count())
                names << QString::fromLatin1(s.first);
        return names;
    }
    void clear()
    {
        for (auto &s : m_spies)
            s.second->clear();
    }

private:
    std::map<QByteArray, std::unique_ptr<QSignalSpy>> m_spies;
};

// A value of the property's type that differs from `current` (seeded so that
// different properties get different values).
inline QVariant otherValue(const QVariant &current, int seed)
{
    // The quarter keeps the offset from being zero for any whole seed: with seed 3, 1.5 becomes
    // 4.75.
    const double d = 0.25 + seed;
    switch (int(current.userType())) {
    case QMetaType::Double: return current.toDouble() + d;
    case QMetaType::Int: return current.toInt() + 1 + seed;
    case QMetaType::Bool: return !current.toBool();
    case QMetaType::QString: return current.toString() + QStringLiteral("文件%1").arg(seed);
    case QMetaType::QPointF: return current.toPointF() + QPointF(d, -d);
    case QMetaType::QStringList: return current.toStringList() << QStringLiteral("/jobs/%1.dxf").arg(seed);
    default: break;
    }
    if (current.userType() == qMetaTypeId<QList<double>>()) {
        QList<double> list = current.value<QList<double>>();
        // The list keeps its length, so an empty one comes back empty.
        for (int i = 0; i < list.size(); ++i)
            list[i] += d + i;
        return QVariant::fromValue(list);
    }
    if (current.userType() == qMetaTypeId<QList<bool>>()) {
        QList<bool> list = current.value<QList<bool>>();
        for (int i = 0; i < list.size(); ++i)
            list[i] = ((i + seed) % 2) == 0 ? !list[i] : list[i];
        // With an odd seed the loop leaves entry 0 alone, so it is flipped here: seed 1 turns
        // {true, true, true} into {false, false, true}.
        if (!list.isEmpty())
            list[0] = !current.value<QList<bool>>().at(0);
        return QVariant::fromValue(list);
    }
    if (current.userType() == qMetaTypeId<QList<int>>()) {
        QList<int> list = current.value<QList<int>>();
        for (int i = 0; i < list.size(); ++i)
            list[i] += 1 + seed + i;
        return QVariant::fromValue(list);
    }
    if (current.userType() == qMetaTypeId<QList<QString>>()) {
        QList<QString> list = current.value<QList<QString>>();
        for (int i = 0; i < list.size(); ++i)
            list[i] += QStringLiteral("v%1-%2").arg(seed).arg(i);
        return QVariant::fromValue(list);
    }
    // An invalid QVariant tells the caller that the type is not handled.
    return QVariant();
}

// QVariant compares registered list types by address: compare their elements.
inline QVariant plain(const QVariant &v)
{
    if (v.userType() != QMetaType::QString && v.userType() != QMetaType::QStringList
        && v.canConvert<QVariantList>())
        return v.value<QVariantList>();
    return v;
}

inline bool same(const QVariant &a, const QVariant &b) { return plain(a) == plain(b); }

inline std::string text(const QVariant &v)
{
    QString s;
    const QVariant p = plain(v);
    // Each element is followed by a comma, the last one too: 1 and 2 give "1,2,".
    if (p.userType() == QMetaType::QVariantList) {
        for (const QVariant &e : p.toList())
            s += e.toString() + QLatin1Char(',');
    } else if (p.userType() == QMetaType::QPointF) {
        s = QStringLiteral("(%1, %2)").arg(p.toPointF().x()).arg(p.toPointF().y());
    } else {
        s = p.toString();
    }
    return s.toStdString();
}

} // namespace SettingsTest

// Readable QString and QPointF values in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// GoogleTest finds PrintTo by argument-dependent lookup, so the overloads stand beside Qt's global
// types, outside SettingsTest.
inline void PrintTo(const QPointF &p, std::ostream *os)
{
    *os << '(' << p.x() << ", " << p.y() << ')';
}
