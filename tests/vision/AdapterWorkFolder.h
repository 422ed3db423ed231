#pragma once

#include "VarnokTest.h"

#include <QDir>
#include <QString>
#include <QUuid>

// A working (data) folder of its own with the vision folder beside it, made
// current for the test's life.
struct AdapterWorkFolder
{
    QString root;
    QString saved = QDir::currentPath();

    AdapterWorkFolder()
        : root(VarnokTest::rootDir() + QStringLiteral("/adapter-") + QUuid::createUuid().toString(QUuid::Id128))
    {
        QDir().mkpath(root + QStringLiteral("/data"));
        QDir::setCurrent(root + QStringLiteral("/data"));
    }
    ~AdapterWorkFolder()
    {
        QDir::setCurrent(saved);
        QDir(root).removeRecursively();
    }
    AdapterWorkFolder(const AdapterWorkFolder &) = delete;
    AdapterWorkFolder &operator=(const AdapterWorkFolder &) = delete;

    QString data() const { return root + QStringLiteral("/data"); }
    QString vision() const { return root + QStringLiteral("/vision"); }
};
