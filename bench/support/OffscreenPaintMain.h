#pragma once

// The main of a benchmark that paints: an offscreen GUI application with the
// seams below the editor connected as the program connects them.

#include "editor/EditorSeams.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

inline int runOffscreenPaintBenchmarks(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    EditorSeams::connect();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
