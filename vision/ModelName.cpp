/*
 * Rejects a name at its first forbidden character; dots inside a longer name, as in "a..b", pass.
 */
#include "vision/ModelName.h"

bool isValidModelName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}
