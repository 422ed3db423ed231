#pragma once

// The scanner driver on a card driver opened against the in-process card
// simulator: a packing record at 1000 counts per millimetre, Init run, the
// simulator's logs emptied. Lines are read back as the simulator's galvo
// buffer received them.

#include "CardFixture.h"

#include "tests/support/VarnokTest.h"

#include "motion/MCC_ORV_SCANSDG.h"
#include "motion/TScanMarkPara.h"

#include <functional>
#include <memory>

class ScannerFixture : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        ASSERT_TRUE(open());
        sim->setIVariable(30, 1); // the laser output is active high
        scanner = std::make_unique<MCC_ORV_SCANSDG>();
        ASSERT_TRUE(scanner->SetScanPara(scanRecord()));
        ASSERT_TRUE(scanner->Init());
        sim->clearLog();
    }
    void TearDown() override
    {
        scanner.reset(); // its sender uses the card
        CardFixture::TearDown();
    }

    TOrvScanPara scanRecord()
    {
        TOrvScanPara p;
        p.pMcc = &card;
        p.bPackLines = true;
        p.nCaliFactor = 1000;
        return p;
    }
    // Applies a change to the packing record.
    void configure(const std::function<void(TOrvScanPara &)> &change)
    {
        TOrvScanPara p = scanRecord();
        change(p);
        ASSERT_TRUE(scanner->SetScanPara(p));
    }
    bool begin()
    {
        QString reply;
        const bool ok = scanner->BeginBuffer(reply, true);
        sim->clearLog();
        sim->clearGalvoLines();
        return ok;
    }
    // Sends what is packed so far with a marker line after it, and answers the
    // galvo lines received up to the marker (the marker excluded).
    QList<QByteArray> flushed()
    {
        scanner->SendLine("=END=");
        scanner->FinishList();
        QList<QByteArray> lines = sim->galvoLines();
        const int end = lines.indexOf("=END=");
        return end < 0 ? lines : lines.mid(0, end);
    }
    int count(const QByteArray &request) const { return requests().count(request); }
    // Polls until done() or the hang bound; true when done.
    static bool waitFor(const std::function<bool()> &done) { return VarnokTest::waitUntil(done); }

    std::unique_ptr<MCC_ORV_SCANSDG> scanner;
};
