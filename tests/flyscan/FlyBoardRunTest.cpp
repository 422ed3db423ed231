// Whole boards through every work mode: real drill files (and a small job of
// two clusters far apart) drawn as circles, planned by the library and flown
// on the card simulator with physical timing. A run that returns success has
// marked every hole once, on its circle, without the galvo leaving its half
// field; a job the card cannot take is refused with a message before any line
// runs.

#include "DrillFixtures.h"
#include "FlyRunFixture.h"
#include "VarnokTest.h"

#include <QFile>
#include <QPointF>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

using namespace NS_ORV_OFS2;

namespace {

constexpr double kRadius = 0.3;
constexpr double kTolerance = 0.02;
constexpr double kPi = 3.14159265358979323846;

// Paper-tape drill files (EIA RS-244) carry one character a byte in a code
// of their own; the letters and signs a drill file needs.
QByteArray fromEia(const QByteArray &tape)
{
    static const std::map<unsigned char, char> code = {
        {0x20, '0'}, {0x01, '1'}, {0x02, '2'}, {0x13, '3'}, {0x04, '4'}, {0x15, '5'}, {0x16, '6'}, {0x07, '7'},
        {0x08, '8'}, {0x19, '9'}, {0x37, 'X'}, {0x38, 'Y'}, {0x23, 'T'}, {0x54, 'M'}, {0x76, 'F'}, {0x32, 'S'},
        {0x73, 'C'}, {0x6b, '.'}, {0x40, '-'}, {0x70, '+'}, {0x0b, '%'}, {0x80, '\n'}, {0x10, ' '}};
    QByteArray text;
    for (const char c : tape) {
        const auto it = code.find(static_cast<unsigned char>(c));
        text += it == code.end() ? '?' : it->second;
    }
    return text;
}

// The hole centres of an Excellon file in inches with two integer digits
// and the zeros that carry the place (both fixtures write them so), in mm.
std::vector<QPointF> excellonHoles(const QByteArray &text)
{
    const auto inches = [](const QString &digits) {
        const bool negative = digits.startsWith('-');
        const QString d = negative || digits.startsWith('+') ? digits.mid(1) : digits;
        const double value = d.toDouble() / std::pow(10.0, d.size() - 2);
        return (negative ? -value : value) * 25.4;
    };
    // A coordinate left out keeps its value from the hole before.
    static const QRegularExpression hole("^(?:X([-+]?\\d+))?(?:Y([-+]?\\d+))?$");
    std::vector<QPointF> holes;
    QPointF at;
    for (const QByteArray &line : text.split('\n')) {
        const QString l = QString::fromLatin1(line.trimmed()).toUpper();
        const QRegularExpressionMatch m = hole.match(l);
        if (l.isEmpty() || !m.hasMatch())
            continue;
        if (!m.captured(1).isEmpty())
            at.setX(inches(m.captured(1)));
        if (!m.captured(2).isEmpty())
            at.setY(inches(m.captured(2)));
        holes.push_back(at);
    }
    return holes;
}

enum class Board { Protel, Hellboard, Clusters, Cluster };

std::vector<QPointF> boardHoles(Board board)
{
    if (board == Board::Cluster)
        return {{10, 10}, {14, 10}, {10, 14}, {14, 14}};
    if (board == Board::Clusters)
        return {{10, 10}, {14, 10}, {10, 14}, {14, 14}, {90, 10}, {94, 10}, {90, 14}, {94, 14}};
    const QString path = VarnokTest::sharedDir() + (board == Board::Protel
                                                        ? "/fixtures/gerber/protel-pnp/SE_SG_IF_V2.DRL"
                                                        : "/fixtures/gerber/hellboard/hellboard.plated-drill.cnc");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return excellonHoles(board == Board::Protel ? fromEia(bytes) : bytes);
}

shared_ptr<CDrill> circleDrill(QPointF c)
{
    return DrillFixtures::circleDrill(c.x(), c.y(), kRadius);
}

shared_ptr<CDrill> dotDrill(QPointF c)
{
    return DrillFixtures::dotDrill(c.x(), c.y(), 0.01);
}

struct BoardCase
{
    const char *name;
    int mode;
    Board board;
    double scanner; // flying area, mm
    double block;   // galvo field, mm
    QPointF zero;   // work zero in machine mm
    // Null: the job runs; else the card cannot take it and Prepare says so
    // with this text.
    const char *refusal;
};

// A card program cannot take a job whose platform has to travel.
const char *const kPlatformMustStand = "PLB程序模式下平台不移动";
const char *const kNoPlan = "二维飞行数据规划错误";

std::ostream &operator<<(std::ostream &out, const BoardCase &c)
{
    return out << c.name;
}

class FlyBoardRunTest : public FlyRunTest, public ::testing::WithParamInterface<BoardCase>
{
protected:
    void SetUp() override
    {
        FlyRunTest::SetUp();
        const BoardCase &c = GetParam();
        setBoardRun(c.mode, c.scanner, c.block, c.zero.x(), c.zero.y());
    }

    std::vector<QPointF> holes;
};

} // namespace

TEST_P(FlyBoardRunTest, MarksEveryHoleOnceOrRefusesBeforeRunning)
{
    VARNOK_REQUIRE_SHARED();
    const BoardCase &c = GetParam();
    holes = boardHoles(c.board);
    ASSERT_EQ(holes.size(), c.board == Board::Protel      ? 427u
                            : c.board == Board::Hellboard ? 360u
                            : c.board == Board::Clusters  ? 8u
                                                          : 4u);
    init();
    // A dot job's drills are the dots themselves.
    for (const QPointF &h : holes)
        fly.drillStore.AddEntry(c.mode == 8 ? dotDrill(h) : circleDrill(h));

    const int prepared = fly.Prepare(errors);
    if (c.refusal) {
        EXPECT_EQ(prepared, 0);
        EXPECT_NE(errorText().find(c.refusal), std::string::npos) << errorText();
        EXPECT_EQ(sim->plbDefinedSize(3), 0);
        sim->clearFlightTrace();
        EXPECT_EQ(run(), 0);
        EXPECT_TRUE(sim->markedPaths().isEmpty());
        EXPECT_TRUE(sim->firedDots().isEmpty());
        return;
    }
    ASSERT_EQ(prepared, 1) << errorText();
    ASSERT_EQ(run(), 1) << errorText();
    EXPECT_EQ(errorText(), "");
    EXPECT_EQ(sim->overflowFlag(), 0);

    // The galvo never left its field.
    const double half = c.block / 2 + 1e-6;
    double widest = 0;
    for (const CardSimExecution &e : sim->executionLog())
        if (e.buffer >= 1)
            widest = std::max({widest, std::fabs(e.deflection.x()), std::fabs(e.deflection.y())});
    EXPECT_LE(widest, half);

    std::vector<int> marks(holes.size(), 0);
    if (c.mode == 8) {
        // A dot per hole, on its centre.
        for (const CardSimExecution &e : sim->executionLog()) {
            if (e.buffer != 1 || !e.line.startsWith("G89"))
                continue;
            const size_t h = nearestPoint(holes, e.tool);
            EXPECT_LE(std::hypot(e.tool.x() - holes[h].x(), e.tool.y() - holes[h].y()), kTolerance)
                << "dot at " << e.tool.x() << "," << e.tool.y();
            ++marks[h];
        }
        for (const CardSimDot &d : sim->firedDots())
            EXPECT_FALSE(d.missed);
    } else {
        // Each hole's circle marked once round: the marked angle adds up to
        // one turn and leaves no part of the circle out.
        constexpr int kBins = 72;
        std::vector<std::vector<int>> bins(holes.size(), std::vector<int>(kBins, 0));
        std::vector<double> turned(holes.size(), 0.0);
        const bool fill = c.mode == 4;
        for (const QVector<QPointF> &path : sim->markedPaths()) {
            const size_t h = nearestPoint(holes, path.first());
            const QPointF centre = holes[h];
            ++marks[h];
            double previous = NAN;
            for (const QPointF &p : path) {
                const double r = std::hypot(p.x() - centre.x(), p.y() - centre.y());
                if (fill)
                    EXPECT_LE(r, kRadius + kTolerance) << "hole " << h << " point " << p.x() << "," << p.y();
                else
                    EXPECT_LE(std::fabs(r - kRadius), kTolerance) << "hole " << h << " point " << p.x() << "," << p.y();
                if (std::fabs(r - kRadius) > kTolerance) {
                    previous = NAN;
                    continue;
                }
                const double a = std::atan2(p.y() - centre.y(), p.x() - centre.x());
                if (!std::isnan(previous)) {
                    double step = std::remainder(a - previous, 2 * kPi);
                    turned[h] += std::fabs(step);
                    const int pieces = std::max(1, int(std::ceil(std::fabs(step) / (kPi / 180))));
                    for (int k = 0; k <= pieces; ++k) {
                        const double at = previous + step * k / pieces;
                        ++bins[h][int(std::floor((at + kPi) / (2 * kPi) * kBins + kBins)) % kBins];
                    }
                }
                previous = a;
            }
        }
        for (size_t h = 0; h < holes.size(); ++h) {
            EXPECT_EQ(std::count(bins[h].begin(), bins[h].end(), 0), 0)
                << "hole " << h << " at " << holes[h].x() << "," << holes[h].y() << " not marked all round";
            if (!fill) {
                EXPECT_LE(turned[h], 2 * kPi + 0.3) << "hole " << h << " marked more than once round";
            }
        }
    }
    if (c.mode == 8) {
        for (size_t h = 0; h < holes.size(); ++h)
            EXPECT_EQ(marks[h], 1) << "hole " << h << " at " << holes[h].x() << "," << holes[h].y();
    }
}

namespace {

const QPointF kAtOrigin(0, 0);
const QPointF kOffZero(100, 50);

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Boards, FlyBoardRunTest,
    ::testing::Values(
        BoardCase{"Mode0Clusters", 0, Board::Clusters, 20, 40, kAtOrigin, nullptr},
        BoardCase{"Mode0Protel", 0, Board::Protel, 30, 100, kOffZero, nullptr},
        BoardCase{"Mode0Hellboard", 0, Board::Hellboard, 20, 60, kAtOrigin, nullptr},
        BoardCase{"Mode1Clusters", 1, Board::Clusters, 20, 40, kAtOrigin, nullptr},
        BoardCase{"Mode1ClustersOffZero", 1, Board::Clusters, 20, 40, kOffZero, nullptr},
        BoardCase{"Mode1Protel", 1, Board::Protel, 30, 100, kAtOrigin, nullptr},
        BoardCase{"Mode1Hellboard", 1, Board::Hellboard, 25, 50, kOffZero, nullptr},
        BoardCase{"Mode3Clusters", 3, Board::Clusters, 20, 40, kOffZero, nullptr},
        BoardCase{"Mode3Protel", 3, Board::Protel, 30, 100, kAtOrigin, nullptr},
        BoardCase{"Mode4Hellboard", 4, Board::Hellboard, 20, 40, kOffZero, nullptr},
        BoardCase{"Mode8Protel", 8, Board::Protel, 25, 60, kOffZero, nullptr},
        BoardCase{"Mode8Clusters", 8, Board::Clusters, 20, 40, kAtOrigin, nullptr},
        BoardCase{"Mode9Cluster", 9, Board::Cluster, 20, 40, kAtOrigin, nullptr},
        BoardCase{"Mode9Clusters", 9, Board::Clusters, 20, 40, kAtOrigin, kPlatformMustStand},
        BoardCase{"Mode9Protel", 9, Board::Protel, 30, 100, kOffZero, kNoPlan},
        BoardCase{"Mode10Cluster", 10, Board::Cluster, 20, 40, kOffZero, nullptr},
        BoardCase{"Mode10Clusters", 10, Board::Clusters, 20, 40, kOffZero, kPlatformMustStand},
        BoardCase{"Mode10Hellboard", 10, Board::Hellboard, 20, 40, kAtOrigin, kPlatformMustStand},
        BoardCase{"Mode11Clusters", 11, Board::Clusters, 20, 40, kAtOrigin, nullptr},
        BoardCase{"Mode11ClustersOffZero", 11, Board::Clusters, 20, 40, kOffZero, nullptr},
        BoardCase{"Mode11Protel", 11, Board::Protel, 30, 100, kOffZero, nullptr},
        BoardCase{"Mode11Hellboard", 11, Board::Hellboard, 20, 40, kAtOrigin, nullptr}),
    [](const ::testing::TestParamInfo<BoardCase> &info) { return std::string(info.param.name); });
