// The two drawing routes (dxflib, and libdxfrw's receiver, which DWG files
// take through the converter) against ezdxf over the sample drawings: the
// same kinds, counts and order for every kind the program draws, texts and
// fit-point splines included; what nothing draws is reported.

#include "DrwTestSupport.h"

#include "documents/DocumentFiles.h"
#include "documents/KDocument.h"
#include "documents/KDwgConverter.h"
#include "documents/KDxfImport.h"
#include "documents/KLongReadProgress.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

using namespace DxfTest;

namespace {

// What each ezdxf kind becomes; an INSERT only when its block draws something.
const QMap<QString, int> &entityKinds()
{
    static const QMap<QString, int> kinds{
        {"POINT", KEntity::Point},       {"LINE", KEntity::Line},         {"ARC", KEntity::Arc},
        {"CIRCLE", KEntity::Circle},     {"ELLIPSE", KEntity::Ellipse},   {"LWPOLYLINE", KEntity::Polyline},
        {"POLYLINE", KEntity::Polyline}, {"SPLINE", KEntity::Spline},     {"TEXT", KEntity::Group},
        {"MTEXT", KEntity::Group},       {"INSERT", KEntity::Group}};
    return kinds;
}

struct Expected
{
    QList<int> kinds;
    // Grouped by layer name in byte order, inserts expanded: as the dxflib
    // route commits them.
    QList<int> kindsByLayer;
};

// ezdxf's model space of each file: drawn kinds in order, with their layers.
QMap<QString, Expected> ezdxfReading(const QStringList &paths)
{
    QByteArray script = "paths = " + QJsonDocument(QJsonArray::fromStringList(paths)).toJson(QJsonDocument::Compact)
        + "\n";
    script += R"(
drawn = ('POINT', 'LINE', 'ARC', 'CIRCLE', 'ELLIPSE', 'LWPOLYLINE', 'POLYLINE', 'SPLINE', 'TEXT', 'MTEXT')
result = {}
for path in paths:
    items = []
    for e in ezdxf.readfile(path).modelspace():
        kind = e.dxftype()
        if kind == 'INSERT' and not any(v.dxftype() in drawn for v in e.virtual_entities()):
            continue
        if kind in drawn or kind == 'INSERT':
            parts = [v.dxftype() for v in e.virtual_entities() if v.dxftype() in drawn] if kind == 'INSERT' else []
            items.append([kind, e.dxf.layer, parts])
    result[path] = items
print(json.dumps(result))
)";
    const QJsonObject json = pythonJson(script).toObject();
    QMap<QString, Expected> out;
    for (const QString &path : paths) {
        Expected e;
        QList<QPair<QByteArray, int>> byLayer;
        for (const QJsonValue &v : json.value(path).toArray()) {
            const QJsonArray item = v.toArray();
            const int kind = entityKinds().value(item.at(0).toString());
            e.kinds << kind;
            // The dxflib route stores the copies of an insert one by one.
            const QByteArray layer = item.at(1).toString().toUtf8();
            if (item.at(0).toString() != QLatin1String("INSERT"))
                byLayer << qMakePair(layer, kind);
            for (const QJsonValue &part : item.at(2).toArray())
                byLayer << qMakePair(layer, entityKinds().value(part.toString()));
        }
        std::stable_sort(byLayer.begin(), byLayer.end(),
                         [](const QPair<QByteArray, int> &a, const QPair<QByteArray, int> &b) { return a.first < b.first; });
        for (const auto &p : byLayer)
            e.kindsByLayer << p.second;
        out.insert(path, e);
    }
    return out;
}

QList<int> kindsOf(const QList<KEntityHandle> &entities)
{
    QList<int> kinds;
    for (const KEntityHandle &e : entities)
        kinds << e->type();
    return kinds;
}

// The canvas's bar as a test sees it: the operator closes it once it moved.
struct ClosingBar : KLongReadProgress
{
    QString title;
    QList<double> ratios;
    bool open = false;
    void begin(const QString &t) override { title = t, open = true; }
    void setRatio(double ratio) override { ratios << ratio; }
    bool cancelled() const override { return ratios.size() >= 3; }
    void end() override { open = false; }
    static ClosingBar &instance()
    {
        static ClosingBar bar;
        return bar;
    }
};

QString fixture(const QString &name)
{
    return DrwTest::sampleFile(name);
}

} // namespace

TEST(CadRoutes, BothRoutesDrawWhatEzdxfReads)
{
    VARNOK_REQUIRE_SHARED();
    VARNOK_REQUIRE_DWG_CONVERTER();
    QTemporaryDir converted;
    ASSERT_TRUE(converted.isValid());
    const QDir folder(VarnokTest::sharedDir() + QStringLiteral("/fixtures/cad"));
    // Each DWG beside the DXF it was converted to; the reference of a DWG is
    // its twin DXF where the samples have one (the same drawing saved as DXF
    // by the drawing program), else the converter's DXF.
    QStringList references;
    QMap<QString, QString> referenceOf;
    for (const QString &name : folder.entryList({QStringLiteral("*.dwg"), QStringLiteral("*.dxf")}, QDir::Files)) {
        QString reference = folder.filePath(name);
        if (name.endsWith(QLatin1String(".dwg"))) {
            const QString dxf = converted.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".dxf"));
            const KDwgConverter::Result r = KDwgConverter::convert(folder.filePath(name), dxf);
            ASSERT_TRUE(r.ok) << qPrintable(name) << qPrintable(r.message);
            QString twin = QFileInfo(name).completeBaseName();
            twin.replace(QRegularExpression(QStringLiteral("_(2004|2018)$")), QStringLiteral("_2007"));
            reference = folder.exists(twin + QStringLiteral(".dxf")) ? folder.filePath(twin + QStringLiteral(".dxf")) : dxf;
            referenceOf.insert(name + QStringLiteral(" converted"), dxf);
        }
        referenceOf.insert(name, reference);
        references << reference;
    }
    references.removeDuplicates();
    const QMap<QString, Expected> expected = ezdxfReading(references);
    ASSERT_GE(referenceOf.size(), 30);

    int texts = 0, splines = 0;
    for (auto it = referenceOf.constBegin(); it != referenceOf.constEnd(); ++it) {
        if (it.key().endsWith(QLatin1String(" converted")))
            continue;
        const QString name = it.key();
        const Expected &want = expected.value(it.value());
        texts += want.kinds.count(KEntity::Group);
        splines += want.kinds.count(KEntity::Spline);
        // libdxfrw's receiver, directly on a DXF, through the converter on a DWG.
        const DrwTest::Import drw = DrwTest::importPath(folder.filePath(name));
        ASSERT_TRUE(drw.ok) << qPrintable(name);
        EXPECT_EQ(kindsOf(drw.entities), want.kinds) << qPrintable(name);
        // dxflib, on the DXF or on what the DWG was converted to.
        const QString dxf = name.endsWith(QLatin1String(".dwg")) ? referenceOf.value(name + QStringLiteral(" converted"))
                                                                 : folder.filePath(name);
        const Reading lib = readFile(dxf);
        ASSERT_TRUE(lib.ok) << qPrintable(name);
        EXPECT_EQ(kindsOf(lib.entities), want.kindsByLayer) << qPrintable(name);
    }
    // The samples hold texts and fit-point splines: the table covers them.
    EXPECT_GE(texts, 6);
    EXPECT_GE(splines, 2);
}

TEST(CadRoutes, WhatNothingDrawsIsSaidOnce)
{
    VARNOK_REQUIRE_SHARED();
    VARNOK_REQUIRE_DWG_CONVERTER();
    for (const char *name : {"entities-2d_2000.dxf", "entities-2d_2000.dwg"}) {
        KDocument document;
        QString message;
        ASSERT_TRUE(document.openFile(fixture(QString::fromLatin1(name)), &message)) << name;
        const QStringList lines = message.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << qPrintable(message);
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral("成功")));
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("已忽略："))) << qPrintable(lines[1]);
        EXPECT_TRUE(lines[1].contains(QStringLiteral("1个尺寸标注"))) << qPrintable(lines[1]);
        EXPECT_TRUE(lines[1].contains(QStringLiteral("1个二维填充"))) << qPrintable(lines[1]);
        EXPECT_TRUE(lines[1].contains(QStringLiteral("1个宽线"))) << qPrintable(lines[1]);
    }
    // A whole drawing says nothing more.
    KDocument document;
    QString message;
    ASSERT_TRUE(document.openFile(fixture(QStringLiteral("Line_2018.dwg")), &message));
    EXPECT_FALSE(message.contains(QLatin1Char('\n'))) << qPrintable(message);
}

TEST(CadRoutes, FitPointSplinesOnTheDxflibRoute)
{
    // A spline given by fit points only (the issue's drawing), on both routes.
    const QByteArray drawing = "0\nSECTION\n2\nENTITIES\n0\nSPLINE\n8\n0\n70\n8\n71\n3\n72\n0\n73\n0\n74\n3\n"
                               "11\n0\n21\n0\n31\n0\n11\n2\n21\n3\n31\n0\n11\n5\n21\n1\n31\n0\n0\nENDSEC\n0\nEOF\n";
    const Reading lib = readContent(drawing);
    const DrwTest::Import drw = DrwTest::importText(drawing);
    ASSERT_TRUE(lib.ok);
    ASSERT_TRUE(drw.ok);
    ASSERT_EQ(lib.entities.size(), 1);
    ASSERT_EQ(drw.entities.size(), 1);
    EXPECT_EQ(lib.entities[0]->type(), KEntity::Spline);
    const std::vector<QPointF> a = lib.entities[0]->toPoints(1e-5);
    const std::vector<QPointF> b = drw.entities[0]->toPoints(1e-5);
    EXPECT_LT(hausdorff(a, b), 1e-9);
    for (const QPointF &p : {QPointF(0, 0), QPointF(2, 3), QPointF(5, 1)})
        EXPECT_LT(distanceToPolyline(p, a), 1e-6) << p.x() << "," << p.y();
}

TEST(CadRoutes, AlignedTextFillsTheSpanBetweenItsPoints)
{
    // ALIGNED (72 = 3) from (10, 5) to (40, 45): the outline runs along that
    // 50 long line and is scaled with it; FIT (5) keeps the height.
    auto record = [](int justification) {
        return "0\nTEXT\n8\n0\n10\n10\n20\n5\n40\n2\n1\nHIH\n72\n" + QByteArray::number(justification)
            + "\n11\n40\n21\n45\n";
    };
    auto outline = [](const QList<KEntityHandle> &entities) {
        std::vector<QPointF> points;
        for (const KEntityHandle &e : entities)
            for (const KEntityHandle &member : e->flattenChildren())
                for (const QPointF &p : member->toPoints(1e-3))
                    points.push_back(p);
        return points;
    };
    const double angle = std::atan2(40.0, 30.0);
    auto along = [&](const QPointF &p) { return (p.x() - 10) * std::cos(angle) + (p.y() - 5) * std::sin(angle); };
    auto across = [&](const QPointF &p) { return -(p.x() - 10) * std::sin(angle) + (p.y() - 5) * std::cos(angle); };
    for (const int justification : {3, 5}) {
        const Reading lib = readContent(entitiesSection(record(justification)));
        const DrwTest::Import drw = DrwTest::importText(entitiesSection(record(justification)));
        ASSERT_EQ(lib.entities.size(), 1);
        ASSERT_EQ(drw.entities.size(), 1);
        const std::vector<QPointF> a = outline({lib.entities[0]});
        EXPECT_LT(hausdorff(a, outline({drw.entities[0]})), 1e-9) << justification;
        double minAlong = 1e9, maxAlong = -1e9, minAcross = 1e9, maxAcross = -1e9;
        for (const QPointF &p : a) {
            minAlong = std::min(minAlong, along(p));
            maxAlong = std::max(maxAlong, along(p));
            minAcross = std::min(minAcross, across(p));
            maxAcross = std::max(maxAcross, across(p));
        }
        // The ink stays within the span and fills most of it.
        EXPECT_GT(minAlong, -0.5) << justification;
        EXPECT_LT(maxAlong, 50.5) << justification;
        EXPECT_GT(maxAlong - minAlong, 40) << justification;
        EXPECT_GT(minAcross, -1e-6) << justification;
        if (justification == 3)
            EXPECT_GT(maxAcross, 8) << "aligned keeps the proportions: 50 long, far higher than 2";
        else
            EXPECT_NEAR(maxAcross, 2, 0.3) << "fit keeps the height";
    }
}

TEST(CadRoutes, UnendedMTextCodesOpenAtOnce)
{
    // "{\f" 5000 times: the inline-code patterns took minutes over it. With
    // and without word wrap (a reference width of 50).
    const QList<QPair<QByteArray, QByteArray>> cases{{"0", QByteArray("{\\f").repeated(5000)},
                                                     {"50", QByteArray("{\\f").repeated(5000)},
                                                     {"1", QByteArray("ab \\S1^").repeated(2000)}};
    for (const auto &c : cases) {
        // As drawing programs write a long MTEXT: chunks of 250 in group 3, the rest in group 1.
        QByteArray chunks;
        int at = 0;
        for (; c.second.size() - at > 250; at += 250)
            chunks += "3\n" + c.second.mid(at, 250) + "\n";
        const QByteArray drawing = entitiesSection("0\nMTEXT\n8\n0\n10\n0\n20\n0\n40\n2\n41\n" + c.first
                                                   + "\n71\n1\n" + chunks + "1\n" + c.second.mid(at) + "\n");
        QElapsedTimer clock;
        clock.start();
        const Reading lib = readContent(drawing);
        EXPECT_TRUE(lib.ok);
        const DrwTest::Import drw = DrwTest::importText(drawing);
        EXPECT_TRUE(drw.ok);
        EXPECT_LT(clock.elapsed(), 20000) << c.first.constData();
    }
}

TEST(CadRoutes, DamagedDwgFailsWithoutBlockingAndCanBeCancelled)
{
    VARNOK_REQUIRE_SHARED();
    VARNOK_REQUIRE_DWG_CONVERTER();
    // A converter that never answers stands for libdxfrw spinning on damaged data.
    const QString hang = VarnokTest::writeFile(QStringLiteral("hang.js"), "setInterval(() => {}, 1000);\n");
    qputenv("VARNOK_DWG2DXF", QFile::encodeName(hang));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks]() { ++ticks; });
    timer.start(20);
    QElapsedTimer clock;
    clock.start();
    // The bound of a small drawing: seconds, not minutes.
    QList<KEntityHandle> entities;
    EXPECT_FALSE(importDxfDwg(fixture(QStringLiteral("Line_2018.dwg")), entities));
    const qint64 elapsed = clock.elapsed();
    EXPECT_LT(elapsed, 10000);
    EXPECT_GE(elapsed, KDwgConverter::timeoutMs(0) - 100);
    // The event loop went on: the timer fired all along.
    EXPECT_GT(ticks, int(elapsed / 20 / 4));

    // Cancelled a moment after the start.
    QTimer::singleShot(300, []() { KDwgConverter::cancel(); });
    clock.restart();
    const KDwgConverter::Result r =
        KDwgConverter::convert(fixture(QStringLiteral("Line_2018.dwg")), VarnokTest::workDir() + "/out.dxf");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_LT(clock.elapsed(), 3000);

    // Closing the progress bar cancels too; the bar shows and goes again.
    KLongReadProgress::setProvider([]() -> KLongReadProgress * { return &ClosingBar::instance(); });
    clock.restart();
    const KDwgConverter::Result closed =
        KDwgConverter::convert(fixture(QStringLiteral("Line_2018.dwg")), VarnokTest::workDir() + "/out.dxf");
    KLongReadProgress::setProvider(nullptr);
    EXPECT_TRUE(closed.cancelled);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_FALSE(ClosingBar::instance().title.isEmpty());
    EXPECT_FALSE(ClosingBar::instance().open);
    ASSERT_GE(ClosingBar::instance().ratios.size(), 3);
    EXPECT_GT(ClosingBar::instance().ratios.last(), 0);
    qunsetenv("VARNOK_DWG2DXF");

    // Real damage: bytes flipped through a fixture fail, within the bound.
    QFile source(fixture(QStringLiteral("sample_2000.dwg")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray bytes = source.readAll();
    for (int i = 200; i < bytes.size(); i += 97)
        bytes[i] = char(bytes[i] ^ 0x5a);
    const QString damaged = VarnokTest::writeFile(QStringLiteral("damaged.dwg"), bytes);
    clock.restart();
    KDocument document;
    QString message;
    EXPECT_FALSE(document.openFile(damaged, &message));
    EXPECT_TRUE(message.endsWith(QStringLiteral("失败"))) << qPrintable(message);
    EXPECT_LT(clock.elapsed(), 10000);
}
