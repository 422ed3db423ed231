// The parameter records: defaults, plain-value copies, the INI form through
// the library's store and the binary image.

#include "FlyScanFiles.h"
#include "VarnokTest.h"

#include "flyscan/TFlyPara.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace NS_ORV_OFS2;

namespace {

std::string work(const char *name)
{
    return VarnokTest::workDir().toStdString() + "/" + name;
}

// The object representation as a string, padding and pointers included, so two records compare
// equal only when their gaps match too.
template <class T>
std::string bytesOf(const T &value)
{
    return std::string(reinterpret_cast<const char *>(&value), sizeof value);
}

// Goes through memcpy because an offset in a string need not suit T's alignment. The range is not
// checked: offset plus sizeof(T) must lie within bytes.
template <class T>
T readAt(const std::string &bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Takes just the BinSize bytes that go to the binary file. The three pointers lie behind them, so
// a change to a pointer does not show in this string.
std::string recordBytes(const TFlyPara &para)
{
    return std::string(reinterpret_cast<const char *>(&para), TFlyPara::BinSize);
}

// A record whose every field differs from the defaults, padding included.
TFlyPara filled()
{
    TFlyPara para;
    auto *bytes = reinterpret_cast<unsigned char *>(&para);
    // The step of 7 makes neighbouring bytes differ (3, 10, 17 and so on, wrapping at 256), so a
    // copy shifted by a byte or a skipped gap shows up in a byte compare.
    for (size_t i = 0; i < TFlyPara::BinSize; ++i)
        bytes[i] = (unsigned char)(i * 7 + 3);
    para.FlyScanPara.fXYRatio = 0.5;
    para.DevicePara.nCaliFactor = 12345;
    // strcpy ends at the terminator and leaves the pattern behind it, so a copy that stopped at
    // the end of the name would differ from this record.
    std::strcpy(para.DevicePara.szCorFile, "D:\\cor\\head1.ctb");
    para.LayersPara.Layers[0].nFreq = 20000;
    return para;
}

// The section names of a saved INI file, in order.
std::vector<std::string> sectionsOf(const std::string &text)
{
    std::vector<std::string> names;
    size_t at = 0;
    // Each search starts at the last closing bracket. A '[' inside a value would count as a
    // section too, and an unclosed one takes the rest of the text and ends the loop.
    while ((at = text.find('[', at)) != std::string::npos) {
        const size_t end = text.find(']', at);
        names.push_back(text.substr(at + 1, end - at - 1));
        at = end;
    }
    return names;
}

} // namespace

TEST(FlyPara, DefaultsAndInit)
{
    TFlyScanPara scan;
    const TFlyScanPara &s = scan;
    EXPECT_EQ(s.nWorkMode, 0);
    EXPECT_EQ(s.fBlockSizeX, 255);
    EXPECT_EQ(s.fBlockSizeY, 255);
    EXPECT_EQ(s.fScannerSizeX, 30);
    EXPECT_EQ(s.fScannerSizeY, 30);
    EXPECT_EQ(s.fFlyJumpDesVel, 300);
    EXPECT_EQ(s.fFlyProcDesVel, 150);
    EXPECT_EQ(s.fFlyMaxInterpAcc, 2000);
    EXPECT_EQ(s.fFillDist, 1.0);
    EXPECT_EQ(s.nGalvoFollowTimeUs, 120);
    // This is 0.95 rounded to single precision and widened to double; a plain double 0.95 would
    // fail this exact compare.
    EXPECT_EQ(s.fXYRatio, 0.949999988079071);
    EXPECT_EQ(s.fClusterDistance, 2.5);
    EXPECT_EQ(s.bOutline, 1);
    EXPECT_EQ(s.nPathType, 0);
    // Padding and the other fields are zero bytes.
    const std::string bytes = bytesOf(scan);
    // These offsets belong to no field. They must be zero because the tests compare records as raw
    // bytes, and a stray value in a gap would make equal records differ.
    for (size_t padding : {4, 5, 6, 7, 84, 85, 86, 87, 108, 109, 110, 111, 155})
        EXPECT_EQ(bytes[padding], 0) << padding;

    TLayerPara lone;
    EXPECT_EQ(lone.nFreq, 1000);
    EXPECT_EQ(lone.nFreq2, 1000);
    EXPECT_EQ(lone.fPower, 0);
    EXPECT_EQ(bytesOf(TDevicePara()), std::string(680, '\0'));
    // A layer on its own starts with both frequencies at 1000, but the thirteen inside TLayersPara
    // start as zero bytes, so the element's defaults do not carry over to the array.
    EXPECT_EQ(bytesOf(TLayersPara()), std::string(1040, '\0'));

    TFlyPara para = filled();
    // Only the address of this int is used, to give the pointers a value other than null; nothing
    // is read through them.
    int state = 0;
    para.pFlyState = reinterpret_cast<TFlyState *>(&state);
    para.pMCC = reinterpret_cast<HIMCC *>(&state);
    para.pThread = reinterpret_cast<CFlyThread *>(&state);
    const std::string before = recordBytes(para);
    para.Init();
    EXPECT_EQ(recordBytes(para), before) << "Init clears the pointers only";
    EXPECT_EQ(para.pThread, nullptr);
    EXPECT_EQ(para.pFlyState, nullptr);
    EXPECT_EQ(para.pMCC, nullptr);

    // Defaults come back through the Init of the three parts, not through that of the whole
    // record. The byte compare also requires them to clear the gaps that filled() wrote to.
    para.FlyScanPara.Init();
    para.DevicePara.Init();
    para.LayersPara.Init();
    EXPECT_EQ(recordBytes(para), recordBytes(TFlyPara()));
}

TEST(FlyPara, AssignmentCopiesEveryByte)
{
    TFlyPara source = filled();
    // Three separate addresses, so that pointers swapped or left out by a copy would be noticed.
    int objects[3] = {};
    source.pThread = reinterpret_cast<CFlyThread *>(&objects[0]);
    source.pFlyState = reinterpret_cast<TFlyState *>(&objects[1]);
    source.pMCC = reinterpret_cast<HIMCC *>(&objects[2]);

    TFlyPara copy;
    copy = source;
    EXPECT_EQ(bytesOf(copy), bytesOf(source));
    TFlyPara constructed(source);
    EXPECT_EQ(bytesOf(constructed), bytesOf(source));
    TFlyPara moved;
    moved = std::move(constructed);
    EXPECT_EQ(bytesOf(moved), bytesOf(source));
    // Self-assignment must leave the record as it is; an operator that cleared its target first
    // would lose the data here.
    moved = moved;
    EXPECT_EQ(bytesOf(moved), bytesOf(source));

    TLayerPara layer;
    layer = source.LayersPara.Layers[3];
    EXPECT_EQ(bytesOf(layer), bytesOf(source.LayersPara.Layers[3]));
    TLayerPara movedLayer;
    movedLayer = std::move(layer);
    EXPECT_EQ(bytesOf(movedLayer), bytesOf(source.LayersPara.Layers[3]));
}

TEST(FlyParaIni, FreshRecordRoundTripsAndListsSortedSections)
{
    const std::string path = work("OFS2D_CUR.ini");
    TFlyPara saved;
    saved.LayersPara.Layers[12].fPower = 80;
    // Index 12 is the last layer and lands in section Layer13, as the section numbers start at 1.
    saved.LayersPara.Layers[12].nFreq = 30000;
    std::strcpy(saved.DevicePara.szCorFile2, "头2.ctb");
    ASSERT_TRUE(saved.SaveToIni(path.c_str()));

    TFlyPara loaded;
    ASSERT_TRUE(loaded.LoadFromIni(path.c_str()));
    EXPECT_EQ(recordBytes(loaded), recordBytes(saved));
    EXPECT_EQ(loaded.FlyScanPara.fXYRatio, 0.949999988079071);

    const std::string text = FlyScanFiles::read(path);
    std::vector<std::string> expected{"DevicePara", "FlyScanPara"};
    // The zero in front of one-digit numbers makes the text order equal the number order; without
    // it Layer10 would sort before Layer2.
    for (int i = 1; i <= 13; ++i)
        expected.push_back((i < 10 ? "Layer0" : "Layer") + std::to_string(i));
    EXPECT_EQ(sectionsOf(text), expected);
    EXPECT_NE(text.find("[FlyScanPara]\r\nbWriteDebugData=0\r\nfBlockSizeX=255\r\nfBlockSizeY=255\r\n"
                        "fClusterDistance=2.5\r\nfCompensate=0\r\nfFillAngle=0\r\nfFillDist=1\r\n"),
              std::string::npos)
        << text;
    // The ratio is written as the short 0.95, and reading that back to single precision gives
    // 0.949999988079071 again, so the round trip above is exact.
    EXPECT_NE(text.find("fXYRatio=0.95\r\nnFillAngleType=0\r\nnGalvoFollowTimeUs=120\r\nnLaserType=0\r\n"
                        "nWorkMode=0\r\n\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[Layer13]\r\nfJumpSpeed=0\r\nfMarkSpeed=0\r\nfPower=80\r\nnFreq=30000\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("szCorFile=\r\nszCorFile2=头2.ctb\r\n"), std::string::npos) << text;
    // These fields have no key in the INI form. The round trip holds because they still have their
    // defaults; a changed fFillLength would be lost here and survives only in the binary image.
    for (const char *keyless : {"fFillLength", "bKeepOrder", "bSpiral", "bOutline", "nPathType", "fPower2", "nFreq2"})
        EXPECT_EQ(text.find(std::string(keyless) + "="), std::string::npos) << keyless;
}

TEST(FlyParaIni, ReadsOnlyWhatTheFileHolds)
{
    const std::string path = work("partial.ini");
    // The key in capitals and the bare line feeds show that reading ignores the case of keys and
    // does not need the CRLF that saving writes.
    FlyScanFiles::write(path, "[FlyScanPara]\nNWORKMODE=5\n");
    TFlyPara para = filled();
    const TFlyPara before = para;
    ASSERT_TRUE(para.LoadFromIni(path.c_str()));
    EXPECT_EQ(para.FlyScanPara.nWorkMode, 5);
    // With the one loaded field put back, the byte compare proves that no other field, gap or
    // layer was touched.
    para.FlyScanPara.nWorkMode = before.FlyScanPara.nWorkMode;
    EXPECT_EQ(recordBytes(para), recordBytes(before));
}

TEST(FlyParaIni, ValuesThatAreNoFiniteNumberLeaveTheField)
{
    const struct
    {
        // A leading number counts and the rest is dropped, so "200mm" gives 200. "1e39" is finite
        // as a double but beyond single precision, about 3.4028e38, and is therefore refused like
        // "inf".
        const char *value;
        double expected; // 150: unchanged
    } cases[] = {
        {"abc", 150},         {"nan", 150},   {"-NaN", 150}, {"inf", 150},        {"1e999", 150},
        {"1e39", 150},        {"", 150},      {"200mm", 200}, {"  0.1", double(0.1f)}, {"-3.5e2x", -350},
        {"3.4e38", double(3.4e38f)},
    };
    const std::string path = work("values.ini");
    for (const auto &c : cases) {
        FlyScanFiles::write(path, std::string("[FlyScanPara]\nfFlyProcDesVel=") + c.value + "\nnLaserType=1x\n");
        TFlyScanPara scan;
        ASSERT_TRUE(scan.LoadFromIni(path.c_str()));
        EXPECT_EQ(scan.fFlyProcDesVel, c.expected) << c.value;
        // The line after a refused value is still read, so one bad number does not end the loading
        // of its section.
        EXPECT_EQ(scan.nLaserType, 1);
    }

    // A value beyond single precision is written as the largest one ("3.40282e+38"), which reads back.
    TFlyScanPara huge;
    huge.fFlyJumpDesVel = 1e300;
    ASSERT_TRUE(huge.SaveToIni(path.c_str()));
    TFlyScanPara back;
    ASSERT_TRUE(back.LoadFromIni(path.c_str()));
    // Six digits round the largest float down to 3.40282e+38, which still fits. The value read
    // back is thus slightly below the true maximum.
    EXPECT_EQ(back.fFlyJumpDesVel, double(3.40282e+38f));
}

TEST(FlyParaIni, LayerSectionsAndCorrectionFileNames)
{
    const std::string path = work("layers.ini");
    const std::string longName(300, 'c');
    // Layer00 and Layer14 lie just outside the valid numbers 1 to 13 and must be ignored, not
    // stored in a neighbouring layer.
    FlyScanFiles::write(path, "[Layer00]\nnFreq=1\n[Layer01]\nnFreq=11\nfPower=50.5\n[Layer13]\nnFreq=13\n"
                              "[Layer14]\nnFreq=14\n[DevicePara]\nszCorFile="
                                  + longName + "\nszCorFile2=\nnCaliFactor=8000\n");
    TFlyPara para;
    std::strcpy(para.DevicePara.szCorFile2, "kept.ctb");
    ASSERT_TRUE(para.LoadFromIni(path.c_str()));
    EXPECT_EQ(para.LayersPara.Layers[0].nFreq, 11);
    EXPECT_EQ(para.LayersPara.Layers[0].fPower, 50.5);
    EXPECT_EQ(para.LayersPara.Layers[12].nFreq, 13);
    for (int i = 1; i < 12; ++i)
        EXPECT_EQ(para.LayersPara.Layers[i].nFreq, 0) << i;
    // The array has 261 bytes, so the name of 300 characters is cut to 260 and the last byte stays
    // free for the terminator.
    EXPECT_EQ(std::string(para.DevicePara.szCorFile), longName.substr(0, 260));
    EXPECT_EQ(para.DevicePara.szCorFile[260], '\0');
    // An empty value keeps the old name, so loading a file cannot clear a correction file name
    // that is already set.
    EXPECT_STREQ(para.DevicePara.szCorFile2, "kept.ctb");
    EXPECT_EQ(para.DevicePara.nCaliFactor, 8000);

    // A name filling all 261 bytes is written without reading past it.
    std::memset(para.DevicePara.szCorFile, 'x', sizeof para.DevicePara.szCorFile);
    ASSERT_TRUE(para.DevicePara.SaveToIni(path.c_str()));
    TDevicePara back;
    ASSERT_TRUE(back.LoadFromIni(path.c_str()));
    EXPECT_EQ(std::string(back.szCorFile), std::string(260, 'x'));
}

TEST(FlyParaIni, SavingKeepsForeignSectionsAndMissingFilesChangeNothing)
{
    const std::string path = work("foreign.ini");
    FlyScanFiles::write(path, "[Mine]\nk=v\n[FlyScanPara]\nmyKey=kept\nnWorkMode=9\n");
    TFlyPara para;
    ASSERT_TRUE(para.SaveToIni(path.c_str()));
    const std::string text = FlyScanFiles::read(path);
    EXPECT_NE(text.find("[Mine]\r\nk=v\r\n\r\n"), std::string::npos) << text;
    // Saving merges into the file: the unknown key stays, sorted between the f and n keys, while
    // nWorkMode=9 is replaced by the record's 0.
    EXPECT_NE(text.find("myKey=kept\r\nnFillAngleType=0\r\nnGalvoFollowTimeUs=120\r\nnLaserType=0\r\nnWorkMode=0\r\n"),
              std::string::npos)
        << text;

    TFlyPara untouched = filled();
    const std::string before = recordBytes(untouched);
    EXPECT_FALSE(untouched.LoadFromIni(work("missing.ini").c_str()));
    // The second argument of Load and Save picks the form: true for INI, false for the binary
    // image.
    EXPECT_EQ(untouched.Load(work("missing.ini").c_str(), true), 0);
    EXPECT_EQ(recordBytes(untouched), before);
    EXPECT_FALSE(untouched.SaveToIni(work("no/such/folder/x.ini").c_str()));
    EXPECT_FALSE(FlyScanFiles::exists(work("no/such/folder/x.ini")));
}

TEST(FlyParaBin, ImageLayoutOnTheFile)
{
    const std::string path = work("para.bin");
    TFlyPara para;
    para.DevicePara.nCaliFactor = 3000;
    std::strcpy(para.DevicePara.szCorFile, "cor1.ctb");
    para.LayersPara.Layers[0].nFreq = 20000;
    int state = 0;
    para.pFlyState = reinterpret_cast<TFlyState *>(&state);
    ASSERT_EQ(para.Save(path.c_str(), false), 1);

    const std::string bytes = FlyScanFiles::read(path);
    // The image is the three parts in a row: 160 bytes of scan parameters, 680 of device
    // parameters from 160, and 1040 of layers from 840, together 1880. Moving or resizing a field
    // breaks files already saved.
    ASSERT_EQ(bytes.size(), 1880u);
    EXPECT_EQ(readAt<double>(bytes, 136), 0.949999988079071);
    EXPECT_EQ(bytes[154], 1);
    EXPECT_EQ(readAt<int32_t>(bytes, 160 + 144), 3000);
    // The name follows the four bytes of nCaliFactor at 304. The explicit length 9 keeps the
    // terminator in the compare.
    EXPECT_EQ(bytes.substr(308, 9), std::string("cor1.ctb\0", 9));
    EXPECT_EQ(readAt<int32_t>(bytes, 840 + 8), 20000);
    EXPECT_EQ(bytes.substr(840, 8), std::string(8, '\0'));
    EXPECT_EQ(bytes.substr(0, 160), bytesOf(para.FlyScanPara));

    TFlyPara loaded;
    ASSERT_EQ(loaded.Load(path.c_str(), false), 1);
    EXPECT_EQ(recordBytes(loaded), recordBytes(para));
    EXPECT_EQ(loaded.pFlyState, nullptr) << "pointers are not stored";
}

TEST(FlyParaBin, ShortFilesChangeNothingAndTrailingBytesAreIgnored)
{
    const std::string path = work("para.bin");
    const TFlyPara source = filled();
    const std::string image = recordBytes(source);
    const std::string fresh = recordBytes(TFlyPara());

    // An empty file, one byte short of the first part, a cut within the layers, and one byte short
    // of the whole. A load must have all 1880 bytes before it changes the record, or the parts
    // already read would show.
    for (size_t size : {size_t(0), size_t(159), size_t(1000), size_t(1879)}) {
        FlyScanFiles::write(path, image.substr(0, size));
        TFlyPara para;
        EXPECT_EQ(para.LoadFromBin(path.c_str()), 0) << size;
        EXPECT_EQ(recordBytes(para), fresh) << size;
    }

    FlyScanFiles::write(path, image + "trailing bytes");
    TFlyPara para;
    EXPECT_EQ(para.Load(path.c_str(), false), 1);
    EXPECT_EQ(recordBytes(para), image);

    EXPECT_EQ(para.LoadFromBin(work("missing.bin").c_str()), 0);
    EXPECT_EQ(para.SaveToBin(work("no/such/folder/x.bin").c_str()), 0);
    EXPECT_EQ(para.Save(work("no/such/folder/x.bin").c_str(), false), 0);
    EXPECT_EQ(para.SaveToBin(nullptr), 0);
}
