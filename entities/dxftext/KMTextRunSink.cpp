/*
 * Empty defaults, so a sink interested only in runs overrides run() alone.
 */
#include "entities/dxftext/KMTextRunSink.h"

KMTextRunSink::~KMTextRunSink() = default;

void KMTextRunSink::stacked(const QString &, const QString &, const KMTextStyleState &) {}

void KMTextRunSink::lineEnd(bool) {}
