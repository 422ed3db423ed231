#include "tests/documents/ImportTestSupport.h"

#include <QDirIterator>

#include <gtest/gtest.h>

using namespace ImportTest;

// Every file of the Gerber fixtures (boards, reports and binary drill files
// too) through both readers: whatever they make of it, they come back.

namespace {

QStringList fixtureFiles()
{
    QStringList files;
    const QString root = VarnokTest::sharedDir() + QStringLiteral("/fixtures/gerber");
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.contains(QStringLiteral("/renders/")))
            files.append(path.mid(root.size() + 1));
    }
    files.sort();
    return files;
}

} // namespace

TEST(ImportFixtures, EveryFileAsGerber)
{
    VARNOK_REQUIRE_SHARED();
    const QStringList files = fixtureFiles();
    ASSERT_GE(files.size(), 20);
    for (const QString &f : files) {
        const Gerber g = readGerberFile(copyFixture(f, QStringLiteral("any.gbr")));
        int points = 0;
        if (g.ok)
            for (const KEntityHandle &e : g.entities())
                points += e ? 1 : 0;
        std::printf("%s as Gerber: %s, %d entities\n", qPrintable(f), g.ok ? "read" : "failed", points);
    }
}

TEST(ImportFixtures, EveryFileAsDrill)
{
    VARNOK_REQUIRE_SHARED();
    const QStringList files = fixtureFiles();
    ASSERT_GE(files.size(), 20);
    for (const QString &f : files) {
        const Drill d = readDrillPath(copyFixture(f, QStringLiteral("any.drl")));
        EXPECT_TRUE(d.ok) << qPrintable(f); // only an unopenable file fails
        std::printf("%s as drill: %d entities\n", qPrintable(f), int(d.entities().size()));
    }
}
