#pragma once

// Marker entities of a job for the vision tests, and the card command log
// "cmd.txt" of the working folder, where KMotionManager's unconnected client
// writes its moves.

#include "entities/KEntity.h"
#include "entities/KEntityLine.h"
#include "motion/KMotionManager.h"

#include <QFile>
#include <QString>
#include <QStringList>

namespace MarkerCommands {

// A mark of the job: a line on layer 0 whose box is the given one.
inline KEntityHandle marker(double x1, double y1, double x2, double y2, int order)
{
    KEntityHandle e(new KEntityLine(x1, y1, x2, y2));
    e->setLayer(0);
    e->setFlag(KEntity::Marker);
    e->setOrder(order);
    return e;
}

// A mark whose box is centred on (x, y).
inline KEntityHandle markerAt(double x, double y, int order)
{
    return marker(x - 1, y - 1, x + 1, y + 1, order);
}

// The log stays open in the card client, so a test reads what was added
// since it last looked.
class CommandLog
{
public:
    CommandLog() { KMotionManager::instance(); }
    void clear() { m_seen = all().size(); }
    QStringList added() const { return all().mid(m_seen); }
    // What was added, marked as seen.
    QStringList taken()
    {
        const QStringList lines = all();
        const QStringList fresh = lines.mid(m_seen);
        m_seen = lines.size();
        return fresh;
    }

private:
    static QStringList all()
    {
        QFile file(QStringLiteral("cmd.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    int m_seen = 0;
};

} // namespace MarkerCommands
