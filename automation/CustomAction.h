#pragma once

#include <QSharedPointer>
#include <QString>
#include <functional>

// One step of a process hook: a named callback with the value handed to it.
// A plain record, always on the heap behind a QSharedPointer; a hook
// (CustomProcess) is one too, so hooks can call hooks.
class CustomAction
{
public:
    CustomAction(const QString &name, std::function<void(double)> callback, bool hasParam = false,
                 double param = 0.0);

    // Calls the callback with this action's own value.
    void execute() const;

    QString name;
    std::function<void(double)> callback;
    double param = 0.0;
    bool hasParam = false;
};

// Makes one new action of a registry entry.
using ActionFactory = std::function<QSharedPointer<CustomAction>()>;

QSharedPointer<CustomAction> makeAction(const QString &name, std::function<void(double)> callback, bool hasParam,
                                        double param);
