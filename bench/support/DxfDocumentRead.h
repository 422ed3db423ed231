#pragma once

// One benchmark loop: the DXF file read into a new document through the
// program's dxflib route, the document's size counted and its teardown left
// out of the time.

#include "documents/KDocument.h"
#include "documents/KDxfImport.h"

#include <QString>
#include <benchmark/benchmark.h>

#include <memory>

inline void readDxfIntoDocuments(benchmark::State &state, const QString &path)
{
    for (auto _ : state) {
        auto document = std::make_unique<KDocument>();
        KDxfImport import(document.get());
        if (!import.read(path))
            state.SkipWithError("read failed");
        import.commitEntities();
        state.PauseTiming();
        state.counters["entities"] = document->topLevelCount();
        document.reset();
        state.ResumeTiming();
    }
}
