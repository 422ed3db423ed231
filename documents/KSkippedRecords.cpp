#include "documents/KSkippedRecords.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdlib>

namespace {

// What the operator calls the kinds (the drawing program's Chinese names).
QString kindName(const QString &kind)
{
    static const QMap<QString, const char *> names{
        {"DIMENSION", QT_TRANSLATE_NOOP("KSkippedRecords", "尺寸标注")},
        {"ARC_DIMENSION", QT_TRANSLATE_NOOP("KSkippedRecords", "尺寸标注")},
        {"LARGE_RADIAL_DIMENSION", QT_TRANSLATE_NOOP("KSkippedRecords", "尺寸标注")},
        {"HATCH", QT_TRANSLATE_NOOP("KSkippedRecords", "图案填充")},
        {"MPOLYGON", QT_TRANSLATE_NOOP("KSkippedRecords", "图案填充")},
        {"SOLID", QT_TRANSLATE_NOOP("KSkippedRecords", "二维填充")},
        {"TRACE", QT_TRANSLATE_NOOP("KSkippedRecords", "宽线")},
        {"3DFACE", QT_TRANSLATE_NOOP("KSkippedRecords", "三维面")},
        {"LEADER", QT_TRANSLATE_NOOP("KSkippedRecords", "引线")},
        {"MULTILEADER", QT_TRANSLATE_NOOP("KSkippedRecords", "多重引线")},
        {"MLEADER", QT_TRANSLATE_NOOP("KSkippedRecords", "多重引线")},
        {"IMAGE", QT_TRANSLATE_NOOP("KSkippedRecords", "光栅图像")},
        {"RAY", QT_TRANSLATE_NOOP("KSkippedRecords", "射线")},
        {"XLINE", QT_TRANSLATE_NOOP("KSkippedRecords", "构造线")},
        {"VIEWPORT", QT_TRANSLATE_NOOP("KSkippedRecords", "视口")},
        {"ATTDEF", QT_TRANSLATE_NOOP("KSkippedRecords", "属性定义")},
        {"ATTRIB", QT_TRANSLATE_NOOP("KSkippedRecords", "属性")},
        {"SHAPE", QT_TRANSLATE_NOOP("KSkippedRecords", "形")},
        {"MLINE", QT_TRANSLATE_NOOP("KSkippedRecords", "多线")},
        {"REGION", QT_TRANSLATE_NOOP("KSkippedRecords", "面域")},
        {"3DSOLID", QT_TRANSLATE_NOOP("KSkippedRecords", "三维实体")},
        {"BODY", QT_TRANSLATE_NOOP("KSkippedRecords", "实体")},
        {"WIPEOUT", QT_TRANSLATE_NOOP("KSkippedRecords", "区域覆盖")},
        {"TOLERANCE", QT_TRANSLATE_NOOP("KSkippedRecords", "公差")},
        {"ACAD_TABLE", QT_TRANSLATE_NOOP("KSkippedRecords", "表格")},
        {"OLE2FRAME", QT_TRANSLATE_NOOP("KSkippedRecords", "OLE对象")},
        {"MESH", QT_TRANSLATE_NOOP("KSkippedRecords", "网格")},
        {"SURFACE", QT_TRANSLATE_NOOP("KSkippedRecords", "曲面")},
        {"HELIX", QT_TRANSLATE_NOOP("KSkippedRecords", "螺旋")},
        {"UNDERLAY", QT_TRANSLATE_NOOP("KSkippedRecords", "参考底图")},
    };
    const auto it = names.constFind(kind);
    return it != names.constEnd() ? QCoreApplication::translate("KSkippedRecords", it.value()) : kind;
}

} // namespace

bool KSkippedRecords::isDrawn(const std::string &kind)
{
    static const char *const drawn[] = {"POINT",  "LINE",  "ARC",    "CIRCLE", "ELLIPSE", "LWPOLYLINE", "POLYLINE",
                                        "VERTEX", "SEQEND", "SPLINE", "INSERT", "TEXT",    "MTEXT"};
    for (const char *d : drawn)
        if (kind == d)
            return true;
    return false;
}

void KSkippedRecords::group(int code, const std::string &value)
{
    if (code == 0) {
        endRecord();
        m_record = value;
        m_paperSpace = false;
        m_sectionStart = value == "SECTION";
        if (value == "ENDSEC" || value == "EOF")
            m_inEntities = false;
        return;
    }
    if (code == 2 && m_sectionStart) {
        m_inEntities = value == "ENTITIES";
        m_sectionStart = false;
    } else if (code == 67) {
        m_paperSpace = std::atoi(value.c_str()) != 0;
    }
}

void KSkippedRecords::finish()
{
    endRecord();
    m_record.clear();
}

void KSkippedRecords::endRecord()
{
    if (m_inEntities && !m_paperSpace && !m_record.empty() && m_record != "SECTION" && !isDrawn(m_record))
        add(m_record, 1);
}

void KSkippedRecords::add(const std::string &kind, int n)
{
    if (n > 0)
        m_counts[QString::fromStdString(kind)] += n;
}

void KSkippedRecords::add(const KSkippedRecords &other)
{
    for (auto it = other.m_counts.constBegin(); it != other.m_counts.constEnd(); ++it)
        m_counts[it.key()] += it.value();
}

QString KSkippedRecords::message() const
{
    if (m_counts.isEmpty())
        return QString();
    // Kinds of one name count together.
    QMap<QString, int> byName;
    QStringList order;
    for (auto it = m_counts.constBegin(); it != m_counts.constEnd(); ++it) {
        const QString name = kindName(it.key());
        if (!byName.contains(name))
            order << name;
        byName[name] += it.value();
    }
    QStringList parts;
    for (const QString &name : qAsConst(order))
        parts << QCoreApplication::translate("KSkippedRecords", "%1个%2").arg(byName.value(name)).arg(name);
    return QCoreApplication::translate("QObject", "已忽略：") + parts.join(QCoreApplication::translate("KSkippedRecords", "、"));
}
