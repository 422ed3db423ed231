/*
 * Lets one test body run over list models that share the base TextRowListModel but differ in the
 * arguments of append and in the name of their setter. An entry's make creates the model as a base
 * pointer; its append and set cast that pointer back to the class, so they must be used only on
 * models of that same entry. Slots are reached through the meta-object, and change signals and row
 * contents are turned into strings, so that a test can compare plain lists. A recorder must exist
 * before the change it is to log.
 */
#pragma once

// Drivers of the six calibration and locating list models for the tests: one
// entry per class with its names and the calls that differ between classes.

#include "app/AutoFocusListModel.h"
#include "app/AutoLocationModel.h"
#include "app/GalvoCalibListModel.h"
#include "app/GalvoCalibTableModel.h"
#include "app/PlatCaliListModel.h"
#include "app/PlatformCaliModel.h"

#include <QAbstractItemModel>
#include <QList>
#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>

struct ListModelCase
{
    const char *className;
    QString contextName;
    QList<QByteArray> roleNames;
    std::function<std::unique_ptr<TextRowListModel>()> make;
    // Appends a row whose first field is the given text.
    std::function<void(TextRowListModel *, const QString &)> append;
    // The class's set operation.
    std::function<void(TextRowListModel *, int, const QVariant &, int)> set;
};

// The cast is not checked at run time: giving it a model of another class is undefined behaviour,
// not a null result.
template <class Model>
Model *as(TextRowListModel *model)
{
    return static_cast<Model *>(model);
}

inline QList<ListModelCase> listModelCases()
{
    // The entries are filled by position, so their parts must keep the order of the struct's
    // fields. In append only the first field varies and the rest get fixed texts. The two models
    // with an offset column have five roles but take four texts: strColor is not passed and can be
    // changed through set.
    return {
        {"AutoFocusListModel", "autoFocusListModel", {"Info", "Color", "Start"},
         [] { return std::make_unique<AutoFocusListModel>(); },
         [](TextRowListModel *m, const QString &t) { as<AutoFocusListModel>(m)->append(t, "blue"); },
         [](TextRowListModel *m, int i, const QVariant &v, int r) { as<AutoFocusListModel>(m)->setAutoFocusData(i, v, r); }},
        {"GalvoCalibListModel", "listViewModel", {"strInfo", "strColor", "strStart"},
         [] { return std::make_unique<GalvoCalibListModel>(); },
         [](TextRowListModel *m, const QString &t) { as<GalvoCalibListModel>(m)->append(t, "blue", ""); },
         [](TextRowListModel *m, int i, const QVariant &v, int r) { as<GalvoCalibListModel>(m)->setGalvoListData(i, v, r); }},
        {"PlatCaliListModel", "platCaliListModel", {"strInfo", "strColor"},
         [] { return std::make_unique<PlatCaliListModel>(); },
         [](TextRowListModel *m, const QString &t) { as<PlatCaliListModel>(m)->append(t, "blue"); },
         [](TextRowListModel *m, int i, const QVariant &v, int r) { as<PlatCaliListModel>(m)->setListData(i, v, r); }},
        {"AutoLocationModel", "autoLocationModel", {"No", "theory", "actual", "moduleNo", "formwork"},
         [] { return std::make_unique<AutoLocationModel>(); },
         [](TextRowListModel *m, const QString &t) { as<AutoLocationModel>(m)->append(t, "(1,2)", "(1,2)", "1", "default"); },
         [](TextRowListModel *m, int i, const QVariant &v, int r) { as<AutoLocationModel>(m)->setLocatorData(i, v, r); }},
        {"GalvoCalibTableModel", "tableViewModel", {"No", "theory", "actual", "offset", "strColor"},
         [] { return std::make_unique<GalvoCalibTableModel>(); },
         [](TextRowListModel *m, const QString &t) { as<GalvoCalibTableModel>(m)->append(t, "(0,0)", "EMPTY", "EMPTY"); },
         [](TextRowListModel *m, int i, const QVariant &v, int r) { as<GalvoCalibTableModel>(m)->setGalvoTableData(i, v, r); }},
        {"PlatformCaliModel", "platformCaliModel", {"No", "theory", "actual", "offset", "strColor"},
         [] { return std::make_unique<PlatformCaliModel>(); },
         [](TextRowListModel *m, const QString &t) { as<PlatformCaliModel>(m)->append(t, "(0,0)", "EMPTY", "EMPTY"); },
         [](TextRowListModel *m, int i, const QVariant &v, int r) { as<PlatformCaliModel>(m)->setTableData(i, v, r); }},
    };
}

// Calls a slot or invokable by name (private slots included); false when the class lacks it.
inline bool callByName(QObject *object, const char *name)
{
    // indexOfMethod needs the full signature, so "clear" is looked up as "clear()". Asking first
    // means a class without the method gives false without reaching invokeMethod. The direct
    // connection runs the slot before this function returns, so its effects can be checked at
    // once.
    return object->metaObject()->indexOfMethod(QByteArray(name) + "()") >= 0
           && QMetaObject::invokeMethod(object, name, Qt::DirectConnection);
}
inline bool callByName(QObject *object, const char *name, int argument)
{
    // The parameter type is part of the lookup: a slot that takes another number type is not
    // found, as nothing is converted.
    return object->metaObject()->indexOfMethod(QByteArray(name) + "(int)") >= 0
           && QMetaObject::invokeMethod(object, name, Qt::DirectConnection, Q_ARG(int, argument));
}

// Records every change notification of a model, in order.
class ModelNotifications : public QObject
{
public:
    explicit ModelNotifications(QAbstractItemModel *model)
    {
        // These signals come after the change, so the model already holds the new rows when the
        // line is logged. One row added behind two others reads "insert 2-2". With this object as
        // the context, the connections end when the recorder is destroyed.
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) { log << QString("insert %1-%2").arg(first).arg(last); });
        connect(model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int first, int last) { log << QString("remove %1-%2").arg(first).arg(last); });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &tl, const QModelIndex &br, const QVector<int> &roles) {
                    // Roles keep the order in which they were emitted: a change of role 259 in row
                    // 1 reads "changed 1-1 {259}". An empty list, which in Qt means that all roles
                    // may have changed, reads "{}".
                    QStringList r;
                    for (int role : roles)
                        r << QString::number(role);
                    log << QString("changed %1-%2 {%3}").arg(tl.row()).arg(br.row()).arg(r.join(','));
                });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { log << "reset"; });
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { log << "layout"; });
        connect(model, &QAbstractItemModel::rowsMoved, this, [this] { log << "move"; });
    }
    QStringList log;
};

// The texts of one row, in role order.
inline QStringList rowTexts(const QAbstractItemModel *model, int row)
{
    QStringList texts;
    const auto roles = model->roleNames();
    // Counts up from the first role and stops at the first number without a name, so the role
    // numbers must have no gap: a role behind one would be left out. A model with two role names
    // gives two texts.
    for (int role = TextRowListModel::kFirstRole; roles.contains(role); ++role)
        texts << model->data(model->index(row, 0), role).toString();
    return texts;
}
