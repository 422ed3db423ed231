// Gerber and Excellon files as older and sloppier CAM programs write them:
// what the file leaves unsaid is read the way the established viewers read
// it, and each such assumption is said once in the message area.

#include "common/KNotifyChannel.h"
#include "documents/DocumentFiles.h"
#include "documents/KDocumentManager.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityGroup.h"
#include "tests/documents/ImportTestSupport.h"

#include <QRegExp>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace ImportTest;

namespace {

const double Tight = 1e-6;

struct Opened
{
    bool ok = false;
    QList<KEntityHandle> entities;
    QStringList messages; // what reached the message area
};

// Opens the file through the dispatch, as the program does.
Opened openThroughDispatch(const QString &path)
{
    QSignalSpy spy(KNotifyChannel::instance(), &KNotifyChannel::notifyMessage);
    KDocument document;
    Opened o;
    o.ok = document.openFile(path);
    o.entities = entitiesInOrder(document);
    for (const QList<QVariant> &args : spy)
        o.messages.append(args.at(0).toString());
    return o;
}

QSharedPointer<KEntityCircle> circleOf(const KEntityHandle &e)
{
    return e.dynamicCast<KEntityCircle>();
}

void expectCircle(const KEntityHandle &e, double x, double y, double r, double tolerance = Tight)
{
    const auto c = circleOf(e);
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->centre().x(), x, tolerance);
    EXPECT_NEAR(c->centre().y(), y, tolerance);
    EXPECT_NEAR(c->radius(), r, tolerance);
}

} // namespace

TEST(OlderCamFiles, ReportedInputsAtTheirScaleAndShape)
{
    const struct
    {
        const char *name;
        QByteArray text;
        QStringList messages; // after the file name and ": "
        std::function<void(const QList<KEntityHandle> &)> check;
    } cases[] = {
        {"nounit.gbr",
         "%FSLAX23Y23*%\n%ADD10C,0.010*%\nD10*\nX0Y0D02*\nX1000Y0D01*\nM02*\n",
         {"未声明单位，按英寸读取"},
         [](const QList<KEntityHandle> &e) {
             // One inch, not one millimetre.
             ASSERT_EQ(e.size(), 1);
             const QList<KPolylineVertex> v = verticesOf(e[0]);
             ASSERT_EQ(v.size(), 2);
             EXPECT_NEAR(v[1].x - v[0].x, 25.4, Tight);
         }},
        {"quadrant.gbr",
         "%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.0100*%\nD10*\nX6752Y7677D02*\nG03X3543Y10886I3209D01*\nM02*\n",
         {"未声明圆弧象限模式，按单象限读取"},
         [](const QList<KEntityHandle> &e) {
             // A quarter circle of radius 8.15 mm about (9.00, 19.50) mm.
             ASSERT_EQ(e.size(), 1);
             const QList<KPolylineVertex> v = verticesOf(e[0]);
             ASSERT_EQ(v.size(), 2);
             EXPECT_NEAR(v[0].bulge, std::tan(M_PI / 8), Tight);
             for (const QPointF &p : e[0]->toPoints(0.001))
                 EXPECT_NEAR(std::hypot(p.x() - 8.99922, p.y() - 19.49958), 8.15086, 1e-3);
             EXPECT_LT(e[0]->maxX() - e[0]->minX(), 8.2);
         }},
        {"m72.drl",
         "M48\nM72\nT1C0.035\n%\nT1\nX23268Y17868\nM30\n",
         {"未声明零省略方式，按省略前导零读取", "未声明坐标格式，按2:4格式读取"},
         [](const QList<KEntityHandle> &e) {
             ASSERT_EQ(e.size(), 1);
             expectCircle(e[0], 59.10072, 45.38472, 0.4445);
         }},
        {"m71.drl",
         "M48\nT01C.864\n%\nG90\nM71\nT01\nX40500Y6270\nM30\n",
         {"未声明零省略方式，按省略前导零读取", "未声明坐标格式，按3:3格式读取"},
         [](const QList<KEntityHandle> &e) {
             // The unit line after the tool still gives the tool its unit.
             ASSERT_EQ(e.size(), 1);
             expectCircle(e[0], 40.5, 6.27, 0.432);
         }},
        {"noheader.drl",
         "%\nT1C0.028F200S100\nX002250Y002300\nM30\n",
         {"未声明单位，按英寸读取", "未声明零省略方式，按省略尾零读取", "未声明坐标格式，按2:4格式读取"},
         [](const QList<KEntityHandle> &e) {
             ASSERT_EQ(e.size(), 1);
             expectCircle(e[0], 5.715, 5.842, 0.3556);
         }},
        {"ring.gbr",
         "%FSLAX24Y24*%\n%MOIN*%\n%ADD044C,0.024X0.012*%\nG75*\nD44*\nX10000Y10000D03*\nM02*\n",
         {},
         [](const QList<KEntityHandle> &e) {
             // The hole is cut out of the flash: its outline comes first.
             ASSERT_EQ(e.size(), 1);
             const auto group = e[0].dynamicCast<KEntityGroup>();
             ASSERT_TRUE(group);
             ASSERT_EQ(group->members().size(), 2);
             expectCircle(group->members()[0], 25.4, 25.4, 0.1524);
             expectCircle(group->members()[1], 25.4, 25.4, 0.3048);
             // Both go to the layer of the flash.
             EXPECT_EQ(group->layer(), 1);
             EXPECT_EQ(group->members()[0]->layer(), 1);
             EXPECT_EQ(group->members()[1]->layer(), 1);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Opened o = openThroughDispatch(VarnokTest::writeFile(QStringLiteral("reported/") + c.name, c.text));
        ASSERT_TRUE(o.ok);
        QStringList expected;
        for (const QString &m : c.messages)
            expected.append(QString::fromLatin1(c.name) + QStringLiteral(": ") + m);
        EXPECT_EQ(o.messages, expected);
        c.check(o.entities);
    }
}

TEST(OlderCamFiles, WhatTheFileStatesHoldsAndIsNotReported)
{
    // Millimetres and multi-quadrant arcs stated: a half circle, nothing said.
    const Opened gerber = openThroughDispatch(VarnokTest::writeFile(
        "stated/track.gbr", "%FSLAX33Y33*%%MOMM*%%ADD10C,0.2*%G75*D10*X0Y0D02*G03X2000Y0I1000J0D01*M02*"));
    ASSERT_TRUE(gerber.ok);
    EXPECT_TRUE(gerber.messages.isEmpty()) << gerber.messages.join('\n').toStdString();
    ASSERT_EQ(gerber.entities.size(), 1);
    EXPECT_NEAR(verticesOf(gerber.entities[0]).value(0).bulge, 1, Tight); // counter-clockwise from (0,0) about (1,0)
    EXPECT_NEAR(gerber.entities[0]->maxX(), 2, Tight);

    // Units and zeros stated: the fixed digits of the unit hold (inch 2.4).
    const Opened drill = openThroughDispatch(
        VarnokTest::writeFile("stated/holes.drl", "M48\nINCH,TZ\nT1C0.02\n%\nT1\nX12500Y2500\nM30\n"));
    ASSERT_TRUE(drill.ok);
    EXPECT_TRUE(drill.messages.isEmpty()) << drill.messages.join('\n').toStdString();
    ASSERT_EQ(drill.entities.size(), 1);
    expectCircle(drill.entities[0], 31.75, 6.35, 0.254);

    // A format comment states the digits; a format word after the zeros too.
    const Opened comment = openThroughDispatch(VarnokTest::writeFile(
        "stated/altium.drl", "M48\n;FILE_FORMAT=2:5\nINCH\nT1C0.02\n%\nT1\nX125000Y25000\nM30\n"));
    ASSERT_EQ(comment.entities.size(), 1);
    expectCircle(comment.entities[0], 31.75, 6.35, 0.254);
    EXPECT_EQ(comment.messages, QStringList{"altium.drl: 未声明零省略方式，按省略前导零读取"});
    const Opened word = openThroughDispatch(
        VarnokTest::writeFile("stated/word.drl", "M48\nMETRIC,TZ,0000.00\nT1C0.5\n%\nT1\nX12345Y0\nM30\n"));
    ASSERT_EQ(word.entities.size(), 1);
    expectCircle(word.entities[0], 123.45, 0, 0.25);
    EXPECT_TRUE(word.messages.isEmpty());
}

TEST(OlderCamFiles, DrillUnitsAndDigitsWhereTheFileIsSilent)
{
    const struct
    {
        const char *name;
        const char *layer; // a Gerber layer of the board beside the file, when given
        QByteArray text;
        double x; // of the one hole, millimetres
        QStringList messages;
    } cases[] = {
        {"large tools are millimetres", nullptr, "M48\nT1C0.8\n%\nT1\nX012345Y0\n", 12.345,
         {"未声明单位，按毫米读取", "未声明零省略方式，按省略尾零读取", "未声明坐标格式，按3:3格式读取"}},
        {"small tools are inches", nullptr, "M48\nT1C0.02\n%\nT1\nX012345Y0\n", 31.3563,
         {"未声明单位，按英寸读取", "未声明零省略方式，按省略尾零读取", "未声明坐标格式，按2:4格式读取"}},
        {"a format word names no zeros", nullptr, "M48\nINCH,00.0000\nT1C0.02\n%\nT1\nX12345Y0\n", 31.3563,
         {"未声明零省略方式，按省略前导零读取"}},
        {"digits widened to the longest number", nullptr, "M48\nINCH\nT1C0.02\n%\nT1\nX1234567Y0\n", 313.580018,
         {"未声明零省略方式，按省略前导零读取", "未声明坐标格式，按2:5格式读取"}},
        {"the board's unit and digits", "%FSLAX33Y33*%%MOMM*%%ADD10C,1*%D10*X12345Y0D03*M02*",
         "M48\nT1C0.2\n%\nT1\nX12345Y0\n", 12.345,
         {"未声明单位，按毫米读取", "未声明零省略方式，按省略前导零读取", "未声明坐标格式，按同板Gerber层的3:3格式读取"}},
        {"the board's digits only in its unit", "%FSLAX33Y33*%%MOMM*%%ADD10C,1*%D10*X12345Y0D03*M02*",
         "M48\nINCH\nT1C0.02\n%\nT1\nX12345Y0\n", 31.3563,
         {"未声明零省略方式，按省略前导零读取", "未声明坐标格式，按2:4格式读取"}},
    };
    int folder = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = QStringLiteral("silent/%1/").arg(++folder);
        if (c.layer)
            VarnokTest::writeFile(dir + "board.gtl", c.layer);
        const Opened o = openThroughDispatch(VarnokTest::writeFile(dir + "board.drl", c.text));
        ASSERT_TRUE(o.ok);
        ASSERT_EQ(o.entities.size(), 1);
        EXPECT_NEAR(circleOf(o.entities[0])->centre().x(), c.x, 1e-9);
        QStringList expected;
        for (const QString &m : c.messages)
            expected.append(QStringLiteral("board.drl: ") + m);
        EXPECT_EQ(o.messages, expected);
    }
}

TEST(OlderCamFiles, EachAssumptionSaidOncePerFile)
{
    // Many coordinates and arcs, one line per assumption.
    QByteArray text = "%FSLAX24Y24*%%ADD10C,0.01*%%ADD11C,0.02*%D10*X0Y0D02*";
    for (int i = 1; i <= 50; ++i)
        text += "G03X" + QByteArray::number(i * 1000) + "Y0I500J0D01*";
    const QString path = VarnokTest::writeFile("once/many.gbr", text + "M02*");
    const Opened first = openThroughDispatch(path);
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.messages,
              (QStringList{"many.gbr: 未声明单位，按英寸读取", "many.gbr: 未声明圆弧象限模式，按单象限读取"}));
    // Said again for the next reading of the file, once again.
    EXPECT_EQ(openThroughDispatch(path).messages, first.messages);

    // A file that fails says nothing but the failure.
    const Opened broken = openThroughDispatch(VarnokTest::writeFile("once/broken.gbr", "X100Y100D01*"));
    EXPECT_FALSE(broken.ok);
    EXPECT_TRUE(broken.messages.isEmpty());
}

TEST(OlderCamFiles, DrillFilesLandOnThePadsOfTheirBoard)
{
    struct Board
    {
        const char *folder;
        const char *layer; // name and content of the copper layer
        QByteArray copper;
        const char *drillName;
        QByteArray drill;
        QString boardMessage; // said when the layer's format stands in, else empty
    };
    // Pads at (0.225, 0.23), (1.175, 0.23), (2.0125, 1.5) and (0.5, 2.75) in.
    const QByteArray inchPads = "%FSLAX24Y24*%%MOIN*%%ADD10R,0.06X0.06*%G75*D10*X2250Y2300D03*X11750Y2300D03*"
                                "X20125Y15000D03*X5000Y27500D03*M02*";
    const Board boards[] = {
        // No header: inch, leading zeros kept, trailing ones dropped.
        {"headerless", "board.GTL", inchPads, "board.drl",
         "%\nT1C0.028F200S100\nX00225Y0023\nX01175Y0023\nX020125Y015\nX005Y0275\nM30\n", {}},
        // M71 late in the file, leading zeros dropped: millimetres 3.3.
        {"metric", "pcb.gbl",
         "%FSLAX33Y33*%%MOMM*%%ADD10C,1.2*%G75*D10*X40500Y6270D03*X3000Y12000D03*X125000Y80250D03*M02*",
         "pcb.drl", "M48\nT01C.864\n%\nG90\nM71\nT01\nX40500Y6270\nX3000Y12000\nX125000Y80250\nM30\n", {}},
        // A 2:3 file without units or zeros: the board's layer gives the digits
        // that the default 2:4 would read ten times too small.
        {"protel", "SE.GTL",
         "%FSLAX23Y23*%%MOIN*%%ADD10C,0.06*%G75*D10*X2327Y1787D03*X665Y2350D03*X4885Y150D03*M02*", "SE.TXT",
         "M48\nT1C0.035\n%\nT1\nX2327Y1787\nX665Y2350\nX4885Y150\nM30\n",
         QStringLiteral("SE.TXT: 未声明坐标格式，按同板Gerber层的2:3格式读取")},
    };
    for (const Board &b : boards) {
        SCOPED_TRACE(b.folder);
        const QString folder = QStringLiteral("pads/") + b.folder + QLatin1Char('/');
        const Opened copper = openThroughDispatch(VarnokTest::writeFile(folder + b.layer, b.copper));
        ASSERT_TRUE(copper.ok);
        const Opened holes = openThroughDispatch(VarnokTest::writeFile(folder + b.drillName, b.drill));
        ASSERT_TRUE(holes.ok);
        ASSERT_EQ(holes.entities.size(), copper.entities.size());
        QVector<bool> used(copper.entities.size(), false);
        for (const KEntityHandle &hole : holes.entities) {
            const auto circle = circleOf(hole);
            ASSERT_TRUE(circle);
            int match = -1;
            for (int i = 0; i < copper.entities.size(); ++i) {
                const QPointF pad = copper.entities[i]->boundingRect().center();
                if (!used[i] && QLineF(pad, circle->centre()).length() < Tight)
                    match = i;
            }
            ASSERT_GE(match, 0) << circle->centre().x() << ", " << circle->centre().y();
            used[match] = true;
        }
        if (!b.boardMessage.isEmpty())
            EXPECT_TRUE(holes.messages.contains(b.boardMessage)) << holes.messages.join('\n').toStdString();
    }
}

TEST(OlderCamFiles, SuffixesOfPcbProgramsAndContentOfTextFiles)
{
    const QByteArray gerber = "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.5*%\nD10*\nX0Y0D02*\nX100000Y0D01*\nM02*\n";
    const QByteArray drill = "M48\nMETRIC,LZ\nT1C0.8\n%\nT1\nX010000Y010000\nX020000Y010000\nM30\n";
    const struct
    {
        const char *name;
        QByteArray content;
        int entities; // -1: the open fails
    } cases[] = {
        {"a.gbr", gerber, 1}, {"a.grb", gerber, 1}, {"a.gdo", gerber, 1}, {"a.GTL", gerber, 1},
        {"a.GBL", gerber, 1}, {"a.GTO", gerber, 1}, {"a.GBS", gerber, 1}, {"a.GM1", gerber, 1},
        {"a.top", gerber, 1}, {"a.bot", gerber, 1}, {"a.art", gerber, 1}, {"a.Gtl", gerber, 1},
        {"h.drl", drill, 2}, {"h.exc", drill, 2}, {"h.ncd", drill, 2}, {"h.tap", drill, 2},
        {"h.xln", drill, 2}, {"h.XLN", drill, 2}, {"h.cnc", drill, 2},
        // Suffixes that say nothing: the content decides.
        {"h.txt", drill, 2}, {"NCDrill.TXT", "%\nT1C0.028\nX002250Y002300\nM30\n", 1}, {"g.txt", gerber, 1},
        {"plotfile", gerber, 1}, {"notes.txt", "IN the shop: drill M48 later, X100 Y100\n", -1},
        {"inches.txt", "INCHES and METRICS are words\n", -1},
        // A suffix that names another kind is not sniffed.
        {"a.csv", gerber, -1},
    };
    KDocumentManager *manager = KDocumentManager::instance();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = VarnokTest::writeFile(QStringLiteral("suffixes/") + c.name, c.content);
        const int before = manager->topLevelCount();
        EXPECT_EQ(manager->openFile(path), c.entities >= 0);
        // A failed open keeps the drawing.
        EXPECT_EQ(manager->topLevelCount(), c.entities >= 0 ? c.entities : before);
    }
}

TEST(OlderCamFiles, OpenDialogFilterFindsEverySuffix)
{
    const QString editor = QStringLiteral("All files (*.vkc *.dxf);;VarnokCut files (*.vkc);;DXF files (*.dxf)");
    const QString filter = withImportFilters(editor);
    const QStringList groups = filter.split(";;");
    // The caller's groups stay, in order, with the imported kinds after them.
    ASSERT_GE(groups.size(), 6);
    EXPECT_EQ(groups.mid(1, 2), editor.split(";;").mid(1));
    EXPECT_TRUE(groups[0].startsWith("All files (*.vkc *.dxf *.dwg "));
    EXPECT_TRUE(groups[3].startsWith("DWG files (*.dwg *.DWG)"));
    EXPECT_TRUE(groups[4].startsWith("Gerber files (*.gbr *.GBR *.gbx *.GBX "));
    EXPECT_TRUE(groups[5].startsWith("Drill files (*.drl *.DRL "));
    EXPECT_EQ(withImportFilters(filter), filter);
    // An empty last group stays last.
    EXPECT_TRUE(withImportFilters("All files (*.jpg);;").endsWith(";;"));

    // Native dialogs compare with case: every name a PCB program writes is
    // found by a pattern of the first group as it stands.
    const QString all = groups[0].mid(groups[0].indexOf('(') + 1).chopped(1);
    const auto found = [&](const QString &name) {
        for (const QString &pattern : all.split(' '))
            if (QRegExp(pattern, Qt::CaseSensitive, QRegExp::Wildcard).exactMatch(name))
                return true;
        return false;
    };
    for (const char *name : {"b.gbr", "b.grb", "b.gdo", "b.GTL", "b.GBL", "b.GTO", "b.GBS", "b.GM1", "b.top",
                             "b.bot", "b.art", "b.dwg", "b.DWG", "h.drl", "h.DRL", "h.exc", "h.ncd", "h.tap", "h.txt",
                             "h.TXT", "h.xln", "h.XLN"})
        EXPECT_TRUE(found(name)) << name;
    const KDocumentManager *manager = KDocumentManager::instance();
    for (const QString &suffix : manager->gerberSuffixes() + manager->drillSuffixes()) {
        EXPECT_TRUE(found("x." + suffix)) << suffix.toStdString();
        EXPECT_TRUE(found("x." + suffix.toUpper())) << suffix.toStdString();
    }
}

TEST(OlderCamFiles, RingApertures)
{
    const struct
    {
        const char *name;
        int type;
        QVector<double> modifiers;
        int members; // 0: no group, the plain outline
        double holeWidth, holeHeight; // of the hole's bounding box
    } cases[] = {
        {"circle, round hole", KAperture::Circle, {0.6, 0.3}, 2, 0.3, 0.3},
        {"circle, square hole", KAperture::Circle, {1.0, 0.5, 0.5}, 2, 0.5, 0.5},
        {"rectangle, round hole", KAperture::Rectangle, {2, 1, 0.5}, 2, 0.5, 0.5},
        {"rectangle, rectangular hole", KAperture::Rectangle, {2, 1, 1.5, 0.5}, 2, 1.5, 0.5},
        {"obround, round hole", KAperture::Obround, {2, 1, 0.8}, 2, 0.8, 0.8},
        {"obround, rectangular hole", KAperture::Obround, {1, 2, 0.5, 1.6}, 2, 0.5, 1.6},
        // Holes that do not fit are not cut.
        {"hole as wide as the circle", KAperture::Circle, {0.6, 0.6}, 0, 0, 0},
        {"square hole past the circle", KAperture::Circle, {1.0, 0.8, 0.8}, 0, 0, 0},
        {"hole past the obround's cap", KAperture::Obround, {2, 1, 1.9, 0.9}, 0, 0, 0},
        {"zero hole", KAperture::Rectangle, {2, 1, 0}, 0, 0, 0},
        {"polygon sizes are not holes", KAperture::Polygon, {2, 6, 30}, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        KAperture aperture;
        aperture.number = 10;
        aperture.type = c.type;
        aperture.modifiers = c.modifiers;
        const KEntityHandle flash = GerberFileInterface::flashEntity(aperture, 5, 7);
        ASSERT_TRUE(flash);
        const auto group = flash.dynamicCast<KEntityGroup>();
        if (c.members == 0) {
            EXPECT_FALSE(group);
            continue;
        }
        ASSERT_TRUE(group);
        ASSERT_EQ(group->members().size(), c.members);
        const KEntityHandle hole = group->members()[0];
        const KEntityHandle outline = group->members()[1];
        EXPECT_TRUE(hole->isClosed());
        EXPECT_NEAR(hole->maxX() - hole->minX(), c.holeWidth, Tight);
        EXPECT_NEAR(hole->maxY() - hole->minY(), c.holeHeight, Tight);
        EXPECT_EQ(hole->boundingRect().center(), QPointF(5, 7));
        // The outline is the flash without a hole.
        KAperture solid = aperture;
        solid.modifiers.resize(c.type == KAperture::Circle ? 1 : 2);
        EXPECT_EQ(outline->boundingRect(), GerberFileInterface::flashEntity(solid, 5, 7)->boundingRect());
    }
}
