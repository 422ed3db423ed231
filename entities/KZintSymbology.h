#pragma once

#include <QMap>
#include <QString>

// One zint symbology: its lower-case name, display name and zint number.
struct KZintSymbology
{
    QString name;
    QString displayName;
    int symbology = 0;
};

// Every zint symbology by lower-case name; built once, read-only afterwards.
const QMap<QString, KZintSymbology> &zintSymbologies();
