#pragma once

#include "automation/CustomAction.h"
#include "automation/CustomProcess.h"

#include <QAbstractListModel>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>

class QQmlEngine;

// The process hook tree: one row per group or hook, the registry that makes
// every step from its display name, the hook files and the runs by name.
class KPLCManager : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
public:
    enum Roles { NameRole = Qt::UserRole + 1, IsGroupRole, IsAllowEditRole, VisibleRole };

    static KPLCManager *instance();
    // The QML name of a tree row; empty outside the tree.
    static QString qmlName(int row);
    ~KPLCManager() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int value);

    // Builds the tree once, publishes every entry on the engine's root
    // context and reads the working hook file.
    void buildDefaultTree(QQmlEngine *engine);

    // One half of the hooks as a hook-file object (fixedOnly: "直接切割").
    QJsonObject toJson(bool fixedOnly) const;
    // Reads one half from a file; a missing or malformed file changes
    // nothing and, with warn, shows message.
    void loadFile(const QString &path, bool fixedOnly, bool warn, const QString &message);

    // The hook entry named cmd, when cmd names one.
    CustomProcess *hookNamed(const QString &cmd) const;
    // Whether a step cmd in host's list would let host reach itself again.
    bool wouldCycle(const CustomProcess *host, const QString &cmd) const;

    QList<QSharedPointer<CustomProcess>> processList;
    QMap<QString, QSharedPointer<CustomProcess>> processMap;
    QMap<QString, ActionFactory> actionFactories;

public slots:
    void flatGroup(const QString &groupName, bool isFlat);
    void doProcess(const QString &processName);
    void save();
    void load();
    void loadDefault();
    void recover();

signals:
    void currentIndexChanged();

private:
    KPLCManager();
    void addPrimitive(const QString &name, std::function<void(double)> callback);

    int m_currentIndex = 0;
};
