#pragma once

// Properties of the program's settings objects that a test changes, put back
// when the keeper goes, so that the tests after it in the same run start from
// the values they expect.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <initializer_list>

class PropertyKeeper
{
public:
    PropertyKeeper() = default;
    PropertyKeeper(const PropertyKeeper &) = delete;
    PropertyKeeper &operator=(const PropertyKeeper &) = delete;
    ~PropertyKeeper() { restore(); }

    void keep(QObject *object, std::initializer_list<const char *> names)
    {
        for (const char *name : names)
            m_kept.append({object, QByteArray(name), object->property(name)});
    }
    void restore()
    {
        for (int i = m_kept.size() - 1; i >= 0; --i) {
            const Kept &k = m_kept.at(i);
            if (k.object && k.object->property(k.name.constData()) != k.value)
                k.object->setProperty(k.name.constData(), k.value);
        }
        m_kept.clear();
    }

private:
    struct Kept
    {
        QPointer<QObject> object;
        QByteArray name;
        QVariant value;
    };
    QList<Kept> m_kept;
};
