#pragma once

#include <QMutex>
#include <QPolygon>
#include <QQuickPaintedItem>
#include <QSqlDatabase>
#include <QStringList>

#include <atomic>

// The named contour models of the vision system (QML "contourView"): their
// names and outline points in "VarnokVision.db" of the working folder, and the
// preview of the selected one. A model's points are outline pixels relative
// to the top-left of their bounding rectangle, its recognition point last.
//
// Locks: the database mutex guards the connection, the name mutex the names
// and the selection; when both are held the database mutex is taken first,
// and signals are emitted only after both are released.
class KContourView : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QStringList contourNames READ contourNames WRITE setContourNames NOTIFY contourNamesChanged)
    Q_PROPERTY(QString currentName READ currentName WRITE setCurrentName NOTIFY currentNameChanged)
    Q_PROPERTY(bool modelUpdated READ modelUpdated WRITE setModelUpdated NOTIFY modelUpdatedChanged)

public:
    // The program has one, from instance(); a test may build its own, one at a
    // time (they share the connection name).
    explicit KContourView(QQuickItem *parent = nullptr);
    ~KContourView() override;
    // Built on first use without a parent and never deleted: a Qt Quick item
    // must not outlive the application object.
    static KContourView *instance();

    // Opens "VarnokVision.db" in the working folder, creating its tables and the
    // vision folder "../vision", and reads the names. Only the first call acts.
    void openDatabase();
    // The model's points in stored order; empty for an unknown name.
    QPolygon readContour(const QString &name) const;
    // Asks the operator for the name (default offered), and whether an
    // existing model of that name is to be replaced, then stores the model
    // and selects it. False when cancelled, refused or not stored.
    bool saveModel(const QPolygon &points, const QString &defaultName);
    // Stores points under a new model name without asking; false for a name
    // already listed, an invalid name, or when the model was not stored.
    bool saveContour(const QPolygon &points, const QString &name);
    // Deletes the model's rows and its model files in the vision folder, and
    // selects the first remaining model.
    Q_INVOKABLE void removeModel(const QString &name);

    void paint(QPainter *painter) override;

    QStringList contourNames() const;
    void setContourNames(const QStringList &names);
    QString currentName() const;
    void setCurrentName(const QString &name);
    // Raised by every repaint and every store or removal; the recogniser
    // lowers it once it has reloaded the points.
    bool modelUpdated() const { return m_modelUpdated.load(); }
    void setModelUpdated(bool value);

signals:
    void contourNamesChanged();
    void currentNameChanged();
    void modelUpdatedChanged();

private:
    struct Changes
    {
        bool names = false;
        bool current = false;
    };
    // Stores the model in one checked transaction and moves the name to the
    // end of the list; with mayReplace false an already listed name is left alone.
    bool store(const QPolygon &points, const QString &name, bool mayReplace);
    static void reportNotStored(const QString &failure);
    // Under the name mutex: assigns what differs and tells what changed.
    Changes assign(const QStringList &names, const QString &current);
    // Takes the name mutex for assign() (a null argument keeps that value), then emits.
    void assignAndEmit(const QStringList *names, const QString *current);
    void emitChanges(Changes changes);
    void repaint();

    mutable QMutex m_nameMutex;
    QStringList m_contourNames;
    QString m_currentName;
    std::atomic<bool> m_modelUpdated{false};
    QSqlDatabase m_database;
    mutable QMutex m_databaseMutex;
    bool m_opened = false; // under the database mutex
};
