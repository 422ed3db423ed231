// The object list's refresh (KMarkAction::getSortedProperty), which the
// canvas runs on every repaint request: 100 000 lines with one selected, in
// processing order but stored in the document's spatial index. Beside it,
// the reference: the document's handles sorted by order number with
// std::sort and the kind label list built from them.

#include "documents/KDocumentManager.h"
#include "entities/KEntityLine.h"
#include "process/KMarkAction.h"
#include "process/ProcessSeams.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kEntities = 100000;

void fillDocument()
{
    KDocumentManager *documents = KDocumentManager::instance();
    for (int i = 0; i < kEntities; ++i) {
        // A 400 x 250 grid of short lines, numbered in a serpentine path.
        const double x = (i % 400) * 5.0;
        const double y = (i / 400) * 4.0;
        const KEntityHandle e(new KEntityLine(x, y, x + 3, y + 2));
        e->setLayer(1 + i % 12);
        e->setOrder(i + 1);
        e->setFlag(KEntity::Selected, i == kEntities / 2);
        documents->addEntity(e);
    }
}

void BM_getSortedProperty(benchmark::State &state)
{
    KMarkAction *action = KMarkAction::instance();
    for (auto _ : state)
        action->getSortedProperty();
    if (action->modelEntities() != kEntities || action->orderLayerIndex().size() != 1)
        state.SkipWithError("the list does not hold the document");
    state.SetItemsProcessed(state.iterations() * kEntities);
}

void BM_sortReference(benchmark::State &state)
{
    QStringList labels;
    for (const char *label : {"点", "直线", "多段线", "样条曲线", "圆弧", "圆", "椭圆", "群组", "位图", "文字", "条码",
                              "填充", "圆角矩形", "未知"})
        labels << KMarkAction::tr(label);
    for (auto _ : state) {
        const QList<KEntityHandle> all = KDocumentManager::instance()->allEntities();
        std::vector<KEntityHandle> sorted(all.begin(), all.end());
        std::sort(sorted.begin(), sorted.end(),
                  [](const KEntityHandle &a, const KEntityHandle &b) { return a->order() < b->order(); });
        QStringList types;
        types.reserve(int(sorted.size()));
        for (const KEntityHandle &e : sorted)
            types.append(labels.at(e->type() >= 0 && e->type() < 13 ? e->type() : 13));
        benchmark::DoNotOptimize(types);
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
}

} // namespace

BENCHMARK(BM_getSortedProperty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sortReference)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ProcessSeams::connect(); // the seams below process, as the program connects them
    fillDocument();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
