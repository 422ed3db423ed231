#pragma once

#include <QMutex>
#include <QMutexLocker>

#include <functional>
#include <utility>

// The functions a higher layer plugs into a seam of this one (a struct of
// std::function members): replaced at start-up or by a test, read on every
// call from any thread. A member that was never plugged in is empty, and the
// seam gives its safe answer.
template <typename Functions>
class PluggedFunctions
{
public:
    // The one set of the seam's functions.
    static PluggedFunctions &instance()
    {
        static PluggedFunctions functions;
        return functions;
    }

    // The one member, copied under the lock, so a call runs without it.
    template <typename Function>
    Function get(Function Functions::*member) const
    {
        QMutexLocker lock(&m_mutex);
        return m_functions.*member;
    }

    // Calls the member when it is plugged in.
    template <typename... Params, typename... Args>
    void call(std::function<void(Params...)> Functions::*member, Args &&...args) const
    {
        if (const auto function = get(member))
            function(std::forward<Args>(args)...);
    }

    // The member's answer, or the safe one while it is not plugged in.
    template <typename Result, typename... Params, typename... Args>
    Result ask(std::function<Result(Params...)> Functions::*member, Result unplugged, Args &&...args) const
    {
        const auto function = get(member);
        return function ? function(std::forward<Args>(args)...) : unplugged;
    }

    // Plugs in the next set; returns the one it replaces.
    Functions swap(Functions next)
    {
        QMutexLocker lock(&m_mutex);
        std::swap(next, m_functions);
        return next;
    }

private:
    mutable QMutex m_mutex;
    Functions m_functions;
};
