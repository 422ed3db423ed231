/*
 * Forwards each login question to the function plugged into one shared PluggedFunctions instance.
 * A member pointer picks the slot, and the value after it is the answer while that slot is
 * unplugged.
 */
#include "machineparams/LoginUserTable.h"

#include "machineparams/PluggedFunctions.h"

namespace {
using Plugged = PluggedFunctions<LoginUserTable::Functions>;
using F = LoginUserTable::Functions;
} // namespace

LoginUserTable::Functions LoginUserTable::plug(Functions functions)
{
    return Plugged::instance().swap(std::move(functions));
}

QString LoginUserTable::userPassword(const QString &username)
{
    // The empty fallback reads as no password, the same answer as for a user without one.
    return Plugged::instance().ask(&F::userPassword, QString(), username);
}

bool LoginUserTable::passwordMatches(const QString &typed, const QString &stored)
{
    return Plugged::instance().ask(&F::passwordMatches, false, typed, stored);
}

bool LoginUserTable::isPasswordHash(const QString &stored) { return Plugged::instance().ask(&F::isPasswordHash, true, stored); }

bool LoginUserTable::updateUser(int id, const QString &username, const QString &password)
{
    return Plugged::instance().ask(&F::updateUser, false, id, username, password);
}
