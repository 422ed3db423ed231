/*
 * Holds a named callback with one number and calls it on request.
 */
#include "automation/CustomAction.h"

#include <utility>

CustomAction::CustomAction(const QString &name, std::function<void(double)> callback, bool hasParam, double param)
    : name(name), callback(std::move(callback)), param(param), hasParam(hasParam)
{
}

void CustomAction::execute() const
{
    // Calling an empty std::function would throw, so an action without a callback does nothing.
    if (callback)
        callback(param);
}

QSharedPointer<CustomAction> makeAction(const QString &name, std::function<void(double)> callback, bool hasParam,
                                        double param)
{
    return QSharedPointer<CustomAction>::create(name, std::move(callback), hasParam, param);
}
