#pragma once

#include "entities/KCutPath.h"
#include "entities/KLeadLine.h"
#include "entities/ManualMicroJoint.h"

#include <QAtomicInt>
#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QSharedPointer>
#include <QStringList>
#include <QTransform>
#include <QVariant>
#include <QVector>
#include <vector>

class KEntity;
class KEntityTree;
class QPainter;

// Every entity is held and passed through this shared pointer; lists of
// handles are what documents, editing commands and the process exchange.
using KEntityHandle = QSharedPointer<KEntity>;


// The immutable drawing element. Geometry never changes after construction:
// every transform returns a new entity in a new handle with this entity's
// attributes copied. Only flags, user data and the cut-path cache change in
// place (selection, marks of the process, manual joints, lead check results).
class KEntity
{
public:
    enum Type {
        Point = 0,
        Line = 1,
        Polyline = 2,
        Spline = 3,
        Arc = 4,
        Circle = 5,
        Ellipse = 6,
        Group = 7,
        Image = 8,
        Text = 9,
        Barcode = 10,
        Hatch = 11,
        Rectangle = 12,
        Custom = 100,
    };

    enum Flag : quint32 {
        LayerMask = 0x3f,
        Negative = 0x40,
        Marker = 0x80,
        Selected = 0x100,
        CutDone = 0x200,
        Closed = 0x400,
        Clockwise = 0x800,
        CutPathDirty = 0x1000,
        ManualOrderPending = 0x4000,
        Reserved15 = 0x8000,
        ColorByLayer = 0x10000,
        ModuleMask = 0x1fe0000,
    };

    // The user-data keys that transforms copy and the JSON form stores, in order.
    static const QStringList &persistedKeys();

    KEntity();
    virtual ~KEntity();

    // --- the virtual operations, in slot order ---
    virtual int type() const = 0;
    virtual KEntityHandle translated(double dx, double dy) const = 0;
    virtual KEntityHandle clone() const = 0;
    virtual KEntityHandle reversed() const = 0;
    virtual KEntityHandle scaled(const QPointF &ref, double sx, double sy) const = 0;
    virtual KEntityHandle rotated(const QPointF &ref, double degrees) const = 0;
    virtual KEntityHandle sheared(const QPointF &ref, double sh, double sv) const = 0;
    virtual std::vector<QPointF> toPoints(double tolerance) const = 0;
    virtual QPointF nearestPoint(const QPointF &p) const = 0;
    virtual QList<double> params() const = 0;
    virtual QList<QPointF> innerVertices() const;
    virtual void paint(QPainter *painter);
    virtual QJsonObject toJson() const;
    virtual void setLayer(int layer);
    virtual QPointF startPoint();
    virtual QPointF endPoint();
    virtual void fromJson(const QJsonObject &object);

    // Raw cut path of the outline (no technology applied). Curves other than
    // arcs and bulges are sampled at the tolerance, raised to 0.001.
    virtual KCutPath toCutPath(double tolerance) const;

    // Containers (group, hatch, text, barcode) stand for the entities they
    // give here; flattenEntity explodes them recursively.
    virtual bool isContainer() const { return false; }
    virtual QList<KEntityHandle> flattenChildren() const { return {}; }

    // --- base state ---
    QRectF boundingRect() const; // (minX, minY) to (maxX, maxY)
    double minX() const { return m_box[0]; }
    double minY() const { return m_box[1]; }
    double maxX() const { return m_box[2]; }
    double maxY() const { return m_box[3]; }

    quint32 flags() const { return m_flags; }
    void setFlags(quint32 flags)
    {
        if (m_flags != flags) {
            if ((flags & CutPathDirty) && !(m_flags & CutPathDirty))
                dropPaintPath();
            m_flags = flags;
            noteEdit();
        }
    }
    bool testFlag(quint32 mask) const { return (m_flags & mask) == mask; }
    void setFlag(quint32 mask, bool on = true);
    int layer() const { return int(m_flags & LayerMask); }
    bool isClosed() const { return m_flags & Closed; }
    bool isClockwise() const { return m_flags & Clockwise; }
    bool isSelected() const { return m_flags & Selected; }
    int module() const { return int((m_flags & ModuleMask) >> 17); }
    void setModule(int module);

    int order() const { return m_order; }
    void setOrder(int order)
    {
        if (m_order != order) {
            m_order = order;
            noteEdit();
        }
    }

    const QVariantMap &userData() const { return m_userData; }
    QVariant userValue(const QString &key) const { return m_userData.value(key); }
    bool hasUserValue(const QString &key) const { return m_userData.contains(key); }
    void setUserValue(const QString &key, const QVariant &value) { m_userData.insert(key, value); }
    void removeUserValue(const QString &key) { m_userData.remove(key); }
    QVariantMap usrExt() const;
    void setUsrExt(const QVariantMap &map);

    const KCutPath &cachedCutPath() const { return m_cachedCutPath; }
    // The processed path as the canvas draws it at factor pixels per unit:
    // curves sampled to half a pixel, stored contiguously and kept until
    // the entity is dirty or a closer view needs finer sampling (GUI thread).
    const QVector<KPathSegment> &paintPath(double factor);
    // The painted path last built reaches out of the entity's box (leads,
    // ring cuts, a compensated kerf): what paint draws is not held by it.
    bool paintReachesBeyondBox() const { return m_paintReaches; }

    // --- processed cut path ---
    // The cached processed path, rebuilt (GUI thread only) while the entity is dirty.
    KCutPath &cutPath();
    // A fresh processed path; the entity is not changed (any thread).
    KCutPath buildCutPath(double tolerance) const;
    // The raw path with kerf compensation only (closed entities with "cs").
    KCutPath buildCompensatedCutPath(double tolerance) const;
    QVariantMap persistedUserData() const;
    // The last build could not compensate the kerf: the outline is cut as
    // drawn while "cs" stays. Never stored.
    bool compensationFailed() const { return m_compensationFailed.loadRelaxed() != 0; }

    // --- cutting technology setters (each leaves the entity dirty) ---
    void setLeads(bool add);
    void setCompensation(bool add);
    void setInvalidLeads(const QList<KLeadLine> &leads);
    // The leads of the processed cut path that cross an outline of the tree
    // (the compensated outlines of the document) or cut back through their own.
    QList<KLeadLine> leadLines(const KEntityTree &tree);
    // Repairs the blocked leads (moves the start, or shortens them) and returns
    // those that stay blocked, for setInvalidLeads.
    QList<KLeadLine> checkLeadInterference(bool changePos, bool changeSize, const QList<KLeadLine> &blocked,
                                           const KEntityTree &tree);
    void setMicroJoints(bool add);
    void addManualMicroJoint(double position, double length);
    void setStartPosition(double r);
    // Writes the given keys into "li", keeping its other keys.
    void setLeadIn(const QVariantMap &values);
    void setOverCut(bool isGap, bool add);
    void setRingCut(bool add);

    // --- painting (GUI thread; reads the canvas switches) ---
    // What one paint call carries from segment to segment; empty at its start.
    struct PaintState
    {
        double thinLength = 0;     // pixels since the last drawn segment
        double arrowLength = 0;    // pixels since the last arrow
        QList<QPointF> ringPoints; // start and end of a ring-cut loop's first segment
        // Set by paint: one painter and the canvas switches unchanged for the
        // whole call, so a pen is given only when it changes and the
        // switches are read once.
        bool oneCall = false;
        bool penGiven = false;
        QRgb penColor = 0;
        Qt::PenStyle penStyle = Qt::SolidLine;
        int arrows = -1; // direction arrows on this layer: 1, 0, or -1 not read yet
        int dashed = -1; // the selected entity dashed: 1, 0, or -1 not read yet
    };
    // The display colour: white when not coloured by layer, red when open and
    // the canvas marks open outlines, dark yellow when cut, white while waiting
    // for a manual order, magenta when selected, else the layer's colour.
    static QColor drawColor(const KEntity &entity);
    // Where paint at this factor draws one point only (the entity too small
    // to show its shape, in a colour of drawColor), in drawing units; false
    // when it draws more. The canvas sets such points straight into its frame.
    bool paintsAsDot(double factor, QPointF *at) const;
    // One segment of the processed path with its pen, thinning and arrow.
    static void paintSegment(QPainter *painter, const KEntity &entity, PaintState &state,
                             const KPathSegment &segment, int layer);

    // --- attribute helpers ---
    void copyAttributesTo(const KEntityHandle &target) const;
    void copyAttributesTo(KEntity &target) const;
    void reverseUserData();

    // Corner edits at vertex index of a polyline between two straight edges,
    // sized by the user setting releaseOrReverseAngle: a loop around the
    // corner, or a tangent fillet. On success the handle refers to the new
    // polyline; on false nothing changed.
    static bool setReleaseAngle(KEntityHandle &handle, int index);
    static bool setReverseAngle(KEntityHandle &handle, int index);

    // A copy of a closed polyline that starts at its vertex nearest to p;
    // other entities answer clone().
    KEntityHandle startPointCloseTo(const QPointF &p) const;

    // Counts the changes of flags, order numbers and boxes of all entities and
    // of every document's set of entities. A view that sums up a whole
    // document compares it to skip the walk when nothing has changed.
    static quint64 editCount();
    static void noteEdit();
    // While held, this thread's notes are kept back and given as one at the
    // release: for threads that only build entities nobody else sees yet.
    static void holdEditNotes(bool hold);

    // --- JSON form ---
    void extToJson(QJsonObject &object) const;
    void extFromJson(const QJsonObject &object);

    static QJsonValue variantToJson(const QVariant &value);

protected:
    KEntity(const KEntity &) = default;
    KEntity &operator=(const KEntity &) = default;

    void setBoundingBox(double minX, double minY, double maxX, double maxY);
    void setBoundingBox(const QRectF &rect);
    // Wraps a freshly built result and gives it this entity's attributes.
    KEntityHandle adopt(KEntity *fresh) const;
    // q mapped by t about ref: t(q) + (ref - t(ref)).
    static QPointF mapAbout(const QTransform &t, const QPointF &ref, const QPointF &q);
    static QTransform transformAbout(const QTransform &t, const QPointF &ref);
    // Chord tolerance of sampled cut paths: at least 0.001.
    static double sampleTolerance(double t) { return (t >= 0.001 && t < 1e300) ? t : 0.001; }
    // The raw cut path of the sampled outline: one straight segment per chord.
    KCutPath chordCutPath(double tolerance) const;
    // "sp" from the user settings, as applying leads stores it.
    void storeStartPositionFromSettings();
    // Base reading of "s": layer, negative, marker and module bits.
    void readFlagsWord(const QJsonObject &object, quint32 restoredMask);
    // Sets CutPathDirty and forgets the painted path.
    void markCutPathDirty();
    void dropPaintPath();

    double m_box[4] = {0, 0, 0, 0};
    quint32 m_flags = 0;
    qint32 m_order = 0;
    QVariantMap m_userData;
    KCutPath m_cachedCutPath;
    // One pointer: every entity carries it, painted or not.
    QVector<KPathSegment> m_paintPath;
    mutable QAtomicInt m_compensationFailed;
    // Sampling of m_paintPath: tolerance 0.001 * 2^level; -1 not built.
    qint8 m_paintLevel = -1;
    bool m_paintReaches = false;
};

// Selected and not on a frozen layer.
bool isEntitySelectable(const KEntity &entity);
// Adds the entity's box to box as the unions of boxes do: custom entities and
// boxes without extent add nothing.
inline void uniteEntityBox(QRectF &box, const KEntity &entity)
{
    if (entity.type() != KEntity::Custom)
        box |= entity.boundingRect();
}
bool isEntityLayerVisible(const KEntity &entity);

// Registers the meta-types of handles and maps (also done at load time).
void registerEntityMetaTypes();

Q_DECLARE_METATYPE(KEntityHandle)
