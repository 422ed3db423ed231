// The service password that the settings dialogs' locks ask for, written
// where the program reads its built-in defaults.

#pragma once

#include "app/uiStyle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace VarnokTest {

inline bool writeServicePassword()
{
    const QString file = uiStyle::defaultsFile();
    QDir().mkpath(QFileInfo(file).path());
    QFile defaults(file);
    return defaults.open(QIODevice::WriteOnly) && defaults.write("[passwords]\nservice=kom482\n") > 0;
}

} // namespace VarnokTest
