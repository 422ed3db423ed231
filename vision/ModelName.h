#pragma once

#include <QString>

// A model name becomes a file name in the vision folder ("../vision/" + name
// and its kit files): a valid one is a single non-empty path component that
// is neither "." nor "..", holding no "/", "\" and no control character.
bool isValidModelName(const QString &name);
