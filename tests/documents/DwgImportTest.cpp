// DWG drawings through the converter (libdxfrw compiled to WebAssembly, run
// by Node.js) and the same reading layer as DXF.

#include "DrwTestSupport.h"

#include "documents/KDwgConverter.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityPolyline.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <set>

using namespace DxfTest;
using namespace DrwTest;

namespace {

// Kind and parameters of every entity, rounded to 1e-9, groups by their members.
struct Summary
{
    int type;
    int layer;
    // Whole multiples of 1e-9, so that values differing by less than the rounding step usually
    // compare equal and the ordering works on integers.
    std::vector<long long> params;
    std::vector<Summary> members;
    // Compares type, layer, parameters and members in that order. Comparing the members calls this
    // operator again, so nested groups are ordered to any depth; std::multiset needs it too.
    bool operator<(const Summary &o) const
    {
        return std::tie(type, layer, params, members) < std::tie(o.type, o.layer, o.params, o.members);
    }
    // Derived from the ordering, so a field added to the comparison above counts here as well.
    bool operator==(const Summary &o) const { return !(*this < o) && !(o < *this); }
};

Summary summaryOf(const KEntityHandle &e)
{
    Summary s{e->type(), e->layer(), {}, {}};
    // For example, 27.928011 becomes 27928011000.
    for (double p : e->params())
        s.params.push_back(std::llround(p * 1e9));
    if (e->type() == KEntity::Group)
        for (const KEntityHandle &m : static_cast<const KEntityGroup &>(*e).members())
            s.members.push_back(summaryOf(m));
    return s;
}

std::vector<Summary> summaries(const QList<KEntityHandle> &entities)
{
    std::vector<Summary> out;
    for (const KEntityHandle &e : entities)
        out.push_back(summaryOf(e));
    return out;
}

// Ignores the order of the top-level entities but still counts duplicates. Members inside a group
// keep their order, as they are stored in a vector.
std::multiset<Summary> asSet(const QList<KEntityHandle> &entities)
{
    const std::vector<Summary> s = summaries(entities);
    return std::multiset<Summary>(s.begin(), s.end());
}

// Sets an environment variable for the lifetime of the object.
class ScopedEnv
{
public:
    // The old value and whether it was set are read by the initialisers, before the body
    // overwrites the variable. The name is kept as a pointer, so it must outlive the object;
    // string literals do.
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // qgetenv() returns an empty array both for an unset variable and for an empty one, so the
        // flag decides between restoring and removing.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};

} // namespace

TEST(DwgImport, SamplesReadAsTheirDxfCopies)
{
    VARNOK_REQUIRE_SHARED();
    VARNOK_REQUIRE_DWG_CONVERTER();
    // Seven shapes, each with one DXF copy as the reference for two DWG versions, which makes 14
    // comparisons. They use the ordered list, so the sequence of entities has to match too.
    for (const char *name : {"Line", "Arc", "circle", "Ellipse", "Polyline", "Polygon", "Donut"}) {
        const Import dxf = importPath(sampleFile(QStringLiteral("%1_2007.dxf").arg(QLatin1String(name))));
        ASSERT_TRUE(dxf.ok) << name;
        ASSERT_FALSE(dxf.entities.isEmpty()) << name;
        for (const char *version : {"2004", "2018"}) {
            const Import dwg = importPath(sampleFile(QStringLiteral("%1_%2.dwg").arg(QLatin1String(name), QLatin1String(version))));
            ASSERT_TRUE(dwg.ok) << name << version;
            EXPECT_EQ(summaries(dwg.entities), summaries(dxf.entities)) << name << " " << version;
        }
    }
}

TEST(DwgImport, SampleDrawings)
{
    VARNOK_REQUIRE_SHARED();
    VARNOK_REQUIRE_DWG_CONVERTER();
    {
        const Import r = importPath(sampleFile(QStringLiteral("Point_2018.dwg")));
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.entities.size(), 1);
        EXPECT_EQ(r.entities[0]->type(), KEntity::Point);
        EXPECT_NEAR(r.entities[0]->params()[0], 27.928011, 1e-6);
        EXPECT_NEAR(r.entities[0]->params()[1], 8.653077, 1e-6);
    }
    {
        const Import dwg = importPath(sampleFile(QStringLiteral("entities-2d_2000.dwg")));
        const Import dxf = importPath(sampleFile(QStringLiteral("entities-2d_2000.dxf")));
        ASSERT_TRUE(dwg.ok);
        ASSERT_TRUE(dxf.ok);
        EXPECT_EQ(dwg.entities.size(), 7);
        // Compared as sets: here the DWG and the DXF must hold the same entities, but not
        // necessarily in the same order.
        EXPECT_EQ(asSet(dwg.entities), asSet(dxf.entities));
        std::multiset<int> kinds;
        for (const KEntityHandle &e : dwg.entities)
            kinds.insert(e->type());
        EXPECT_EQ(kinds, (std::multiset<int>{KEntity::Point, KEntity::Line, KEntity::Arc, KEntity::Circle,
                                             KEntity::Group, KEntity::Group, KEntity::Polyline}));
    }
    {
        const Import r = importPath(sampleFile(QStringLiteral("v_r14.dwg")));
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.entities.size(), 17);
        // Sixteen lines and, ninth in the drawing's order, a text.
        for (int i = 0; i < r.entities.size(); ++i)
            EXPECT_EQ(r.entities[i]->type(), i == 8 ? KEntity::Group : KEntity::Line) << i;
    }
    {
        const Import r = importPath(sampleFile(QStringLiteral("sample_2000.dwg")));
        ASSERT_TRUE(r.ok);
        int lines = 0;
        QList<KEntityHandle> circles, polylines;
        for (const KEntityHandle &e : r.entities) {
            // The comparison adds 1 for a line and 0 for anything else.
            lines += e->type() == KEntity::Line;
            if (e->type() == KEntity::Circle)
                circles << e;
            if (e->type() == KEntity::Polyline)
                polylines << e;
        }
        EXPECT_EQ(lines, 3);
        ASSERT_EQ(circles.size(), 1);
        EXPECT_NEAR(circles[0]->params()[0], 199.681263, 1e-6);
        EXPECT_NEAR(circles[0]->params()[1], 24.695759, 1e-6);
        EXPECT_NEAR(circles[0]->params()[2], 20, 1e-9);
        ASSERT_EQ(polylines.size(), 1);
        // Closed: four vertices and the first again.
        const QList<KPolylineVertex> v = static_cast<const KEntityPolyline &>(*polylines[0]).vertices();
        ASSERT_EQ(v.size(), 5);
        EXPECT_EQ(v.first().x, v.last().x);
        EXPECT_EQ(v.first().y, v.last().y);
    }
    {
        // The spline given by fit points only passes through them.
        const Import r = importPath(sampleFile(QStringLiteral("Spline_2018.dwg")));
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.entities.size(), 1);
        EXPECT_EQ(r.entities[0]->type(), KEntity::Spline);
        const std::vector<QPointF> points = r.entities[0]->toPoints(1e-5);
        for (const QPointF &p : {QPointF(28.059004, 8.806773), QPointF(40.061307, 6.221494), QPointF(26.258659, 6.521237)})
            EXPECT_LT(distanceToPolyline(p, points), 1e-5) << p.x() << "," << p.y();
    }
    {
        // The MTEXT gives its outline.
        const Import r = importPath(sampleFile(QStringLiteral("Text_2018.dwg")));
        EXPECT_TRUE(r.ok);
        ASSERT_EQ(r.entities.size(), 1);
        EXPECT_EQ(r.entities[0]->type(), KEntity::Group);
    }
}

TEST(DwgImport, ConverterFailures)
{
    VARNOK_REQUIRE_SHARED();
    VARNOK_REQUIRE_DWG_CONVERTER();
    QFile line(sampleFile(QStringLiteral("Line_2018.dwg")));
    ASSERT_TRUE(line.open(QIODevice::ReadOnly));
    // The first 2048 bytes keep the start of a real drawing but lose the rest, whereas the noise
    // below has no valid start at all. This leads to two different errors.
    const QString cut = VarnokTest::writeFile(QStringLiteral("cut.dwg"), line.read(2048));
    QByteArray noise(20000, 0);
    // The noise is different in each run, so the failure must not depend on particular bytes.
    for (char &c : noise)
        c = char(QRandomGenerator::global()->bounded(256));
    const QString random = VarnokTest::writeFile(QStringLiteral("random.dwg"), noise);

    VarnokTest::StdoutCapture out;
    QList<KEntityHandle> entities{KEntityHandle(new KEntityPoint(0, 0))};
    EXPECT_FALSE(importDxfDwg(cut, entities));
    EXPECT_FALSE(importDxfDwg(random, entities));
    // Both failures leave the caller's list with its one point.
    EXPECT_EQ(entities.size(), 1);
    const QByteArray said = out.text();
    EXPECT_TRUE(said.contains("DWG file error: format 18 error 5\n")) << said.constData();
    EXPECT_TRUE(said.contains("DWG file error: format 0 error 3\n")) << said.constData();
}

TEST(DwgImport, ConverterIsRunWithoutAShell)
{
    VARNOK_REQUIRE_SHARED();
    VARNOK_REQUIRE_DWG_CONVERTER();
    // Blanks, quotes and a command substitution in the path are only a name.
    const QString folder = VarnokTest::workDir() + QStringLiteral("/a b 'c\" $(touch x)");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/$(touch x) 'it\".dwg");
    // QFile::copy() does not overwrite, so this also fails if the work folder already holds a file
    // of that name.
    ASSERT_TRUE(QFile::copy(sampleFile(QStringLiteral("Line_2018.dwg")), path));
    const Import r = importPath(path);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.entities.size(), 1);
    // If a shell expanded the name, touch would create a file x in its working directory. The
    // three checks cover the work folder, the drawing's folder and the test's current directory.
    EXPECT_FALSE(QFileInfo::exists(VarnokTest::workDir() + QStringLiteral("/x")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/x")));
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + QStringLiteral("/x")));
}

TEST(DwgImport, MissingNodeAndTimeOut)
{
    // Six bytes are enough, because none of the three cases below gets as far as converting the
    // drawing. The length leaves out the terminating zero.
    const QString dwg = VarnokTest::writeFile(QStringLiteral("some.dwg"), QByteArray("AC1032", 6));
    {
        // Each case has its own block so that the variables are restored at its end and the next
        // one starts from the previous environment.
        ScopedEnv node("VARNOK_NODE", "/nonexistent/node-program");
        VarnokTest::MessageCapture log;
        QList<KEntityHandle> out;
        EXPECT_FALSE(importDxfDwg(dwg, out));
        EXPECT_TRUE(log.contains(QStringLiteral("/nonexistent/node-program"))) << qPrintable(log.texts().join('\n'));
    }
    {
        ScopedEnv script("VARNOK_DWG2DXF", "/nonexistent/dwg2dxf.js");
        VarnokTest::MessageCapture log;
        QList<KEntityHandle> out;
        EXPECT_FALSE(importDxfDwg(dwg, out));
        EXPECT_TRUE(log.contains(QStringLiteral("/nonexistent/dwg2dxf.js not found")));
    }
    {
        // A stand-in converter that never ends: killed at the time-out.
        const QString pidFile = VarnokTest::workDir() + QStringLiteral("/sleeper.pid");
        // The shell writes its process number and then exec replaces it with sleep under the same
        // number. The file thus names the process that must be killed, and no child is left behind
        // by the shell.
        const QString sleeper = VarnokTest::writeFile(
            QStringLiteral("sleeper.sh"), "#!/bin/sh\necho $$ > '" + pidFile.toUtf8() + "'\nexec sleep 30\n");
        QFile::setPermissions(sleeper, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // With the shell in the place of Node.js, the converter script is run as a shell script.
        ScopedEnv node("VARNOK_NODE", "/bin/sh");
        ScopedEnv script("VARNOK_DWG2DXF", sleeper.toUtf8());
        ScopedEnv timeout("VARNOK_DWG2DXF_TIMEOUT_MS", "500");
        QElapsedTimer timer;
        timer.start();
        QList<KEntityHandle> out;
        EXPECT_FALSE(importDxfDwg(dwg, out));
        // The limit lies well above the 500 ms time-out, to leave room for a slow machine, and far
        // below the 30 seconds of the sleep, so passing means the wait was cut short.
        EXPECT_LT(timer.elapsed(), 2000);
        QFile pid(pidFile);
        ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
        const QByteArray number = pid.readAll().trimmed();
        ASSERT_FALSE(number.isEmpty());
        // On Linux the entry under /proc stays until an ended process has been waited for, so this
        // checks that the converter was both killed and reaped.
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/") + QString::fromLatin1(number)))
            << "converter process left running";
    }
}
