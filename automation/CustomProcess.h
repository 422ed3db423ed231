#pragma once

#include "automation/CustomAction.h"

#include <QAbstractListModel>
#include <QJsonArray>
#include <QList>
#include <QMutex>
#include <QSharedPointer>
#include <QString>

// One entry of the process hook tree (a group or a hook), and the list model
// of that hook's steps. As a CustomAction it runs its steps, so a hook can
// stand in another hook's list; it is held only through QSharedPointer.
class CustomProcess : public QAbstractListModel, public CustomAction
{
    Q_OBJECT
    Q_PROPERTY(QString name READ getName WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool isGroup READ isGroup WRITE setIsGroup NOTIFY isGroupChanged)
    Q_PROPERTY(bool isAllowEdit READ isAllowEdit WRITE setIsAllowEdit NOTIFY isAllowEditChanged)
    Q_PROPERTY(QString parentName READ parentName WRITE setParentName NOTIFY parentNameChanged)
    Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY visibleChanged)
public:
    enum Roles { NameRole = Qt::UserRole + 1, HasParamRole, ParamRole };
    // Runs stop descending below this many nested hooks.
    static constexpr int kMaxRunDepth = 64;

    CustomProcess(const QString &name, bool isGroup, bool isAllowEdit, const QString &parentName);
    ~CustomProcess() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString getName() const { return name; }
    void setName(const QString &value);
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int value);
    bool isGroup() const { return m_isGroup; }
    void setIsGroup(bool value);
    bool isAllowEdit() const { return m_isAllowEdit; }
    void setIsAllowEdit(bool value);
    QString parentName() const;
    void setParentName(const QString &value);
    bool visible() const { return m_visible; }
    void setVisible(bool value);

    const QList<QSharedPointer<CustomAction>> &actionList() const { return m_actionList; }

    // The steps as hook-file JSON, and replacing them from it (no row notices).
    QJsonArray toJson() const;
    void fromJson(const QJsonArray &array);
    // Empties the step list without row notices (a file read replaces it).
    void clearSteps();

    // Runs this entry: logs its name, then executes its steps front to back.
    void run();

public slots:
    void addFront(int idx, const QString &cmd);
    void addBack(int idx, const QString &cmd);
    void setValue(int idx, double value);
    void erease(int idx);
    void ereaseAll();
    void testDo();

signals:
    void nameChanged();
    void currentIndexChanged();
    void isGroupChanged();
    void isAllowEditChanged();
    void parentNameChanged();
    void visibleChanged();

private:
    void insertStep(int position, const QString &cmd, bool selectIt);

    int m_currentIndex = 0;
    bool m_isGroup = false;
    bool m_isAllowEdit = false;
    mutable QMutex m_parentMutex;
    QString m_parentName;
    bool m_visible = true;
    QList<QSharedPointer<CustomAction>> m_actionList;
};
