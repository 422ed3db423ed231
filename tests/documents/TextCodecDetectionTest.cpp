// Guessing the text encoding of a DXF file from its bytes.

#include "documents/TextCodecDetection.h"
#include "tests/support/VarnokTest.h"

#include <QTextCodec>

#include <gtest/gtest.h>

TEST(TextCodecDetection, CandidatesInOrder)
{
    const struct
    {
        QByteArray bytes;
        QByteArray expected;
    } cases[] = {
        {"0\nSECTION\n2\nHEADER\n", "UTF-8"},
        {"", "UTF-8"},
        {"\xe4\xb8\xad\xe6\x96\x87", "UTF-8"},           // 中文 in UTF-8
        {"text \xd6\xd0\xce\xc4\n", "GB2312"},            // 中文
        {"\xe9\x46", "GBK"},                              // 镕
        {"\x95\x32\x82\x36", "GB18030"},                  // 𠀀
        {QByteArray("\xff\xfe\x2d\x4e\x87\x65", 6), "UTF-16"}, // BOM and 中文, little-endian
        {QByteArray("\xff\xfe\x00\xd8\x41\x00", 6), ""},  // unpaired surrogate
        {"\xff\xff\xff", ""},                             // odd length, invalid everywhere
        {"\xed\xa0\x80", ""},                             // a UTF-8 surrogate, odd length
    };
    for (const auto &c : cases)
        EXPECT_EQ(detectTextCodecName(c.bytes), c.expected) << c.bytes.toHex().constData();

    const QString gb = VarnokTest::writeFile(QStringLiteral("gb.dxf"), "\xd6\xd0\xce\xc4");
    QTextCodec *codec = detectTextCodec(gb);
    ASSERT_NE(codec, nullptr);
    EXPECT_EQ(codec->toUnicode("\xd6\xd0\xce\xc4"), QStringLiteral("中文"));
    EXPECT_EQ(detectTextCodec(VarnokTest::workDir() + QStringLiteral("/missing.dxf")), nullptr);
    EXPECT_EQ(detectTextCodec(VarnokTest::writeFile(QStringLiteral("bad.dxf"), "\xff\xff\xff")), nullptr);
}

TEST(TextCodecDetection, LargeFileInOnePass)
{
    // 20 MB of GBK text: every candidate before GBK reads up to the first
    // character outside its range, GBK reads it all.
    QByteArray line("10\n1.5\n20\n2.5\n1\n\xd6\xd0\xce\xc4\n");
    QByteArray bytes;
    bytes.reserve(20 * 1024 * 1024 + 64);
    while (bytes.size() < 20 * 1024 * 1024)
        bytes += line;
    bytes += "\xe9\x46";
    const QString path = VarnokTest::writeFile(QStringLiteral("large.dxf"), bytes);
    bytes.clear();
    bytes.squeeze();
    QTextCodec *codec = detectTextCodec(path);
    ASSERT_NE(codec, nullptr);
    EXPECT_EQ(codec->name(), QByteArray("GBK"));
}
