// libOrvFlyScan2D.so as its caller sees it: what it exports, what it needs,
// and the exported members at work.

#include "flyscan/CErrInfoStack.h"
#include "flyscan/TFlyPara.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

std::string run(const std::string &command)
{
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return out;
}

std::set<std::string> exportedNames()
{
    std::set<std::string> names;
    const std::string table = run(std::string("nm -DC --defined-only '") + ORVFLYSCAN2D_FILE + "'");
    size_t start = 0;
    while (start < table.size()) {
        size_t end = table.find('\n', start);
        if (end == std::string::npos)
            end = table.size();
        const std::string line = table.substr(start, end - start);
        start = end + 1;
        // "<address> <type> <name>"
        const size_t first = line.find(' ');
        const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
        if (second != std::string::npos)
            names.insert(line.substr(second + 1));
    }
    return names;
}

} // namespace

TEST(FlyScanSharedLibrary, ExportsExactlyTheFacadeTheRecordsAndTheErrorStack)
{
    const std::string ns = "NS_ORV_OFS2::";
    std::set<std::string> expected;
    const auto addValueMembers = [&](const std::string &cls, bool init) {
        const std::string c = ns + cls;
        expected.insert(c + "::" + cls + "()");
        expected.insert(c + "::" + cls + "(" + c + " const&)");
        expected.insert(c + "::operator=(" + c + " const&)");
        expected.insert(c + "::operator=(" + c + "&&)");
        if (init)
            expected.insert(c + "::Init()");
    };
    for (const char *cls : {"TFlyScanPara", "TDevicePara", "TLayersPara", "TFlyPara"}) {
        addValueMembers(cls, true);
        expected.insert(ns + cls + "::LoadFromIni(char const*)");
        expected.insert(ns + cls + "::SaveToIni(char const*)");
    }
    addValueMembers("TLayerPara", false);
    for (const char *member : {"LoadFromBin(char const*)", "SaveToBin(char const*)", "Load(char const*, bool)",
                               "Save(char const*, bool)"})
        expected.insert(ns + "TFlyPara::" + member);
    const std::string stack = ns + "CErrInfoStack";
    addValueMembers("CErrInfoStack", false);
    expected.insert(stack + "::CErrInfoStack(" + stack + "&&)");
    expected.insert(stack + "::~CErrInfoStack()");
    expected.insert(stack + "::PushErr(char const*, char const*)");
    expected.insert(stack + "::GetErrString(std::__cxx11::basic_string<char, std::char_traits<char>, "
                            "std::allocator<char> >&)");
    expected.insert(stack + "::Clear()");

    const std::string facade = ns + "COrvFlyScan2D::";
    for (const char *member :
         {"COrvFlyScan2D()", "~COrvFlyScan2D()", "SetInitPara(NS_ORV_OFS2::TFlyPara const&)",
          "LoadParasFromFile(char const*)", "SaveParasToFile(char const*)",
          "AddDrill(NS_ORV_OFS2::shared_ptr<NS_ORV_OFS2::CDrill> const&)", "ClearDrills()",
          "AddDrillsFromFile(char const*)", "SaveDrillsToFile(char const*)", "ShowDrills(NS_ORV_OFS2::ICadDraw*)",
          "Prepare(NS_ORV_OFS2::CErrInfoStack&)", "SetCsltPara(double, double, double, double, double, double)",
          "SetCsltCallback(NS_ORV_OFS2::ICoordTrans*)", "EnableUserCoordTrans(bool)",
          "Fly(NS_ORV_OFS2::CErrInfoStack&)", "Pause()", "Resume()", "Stop(NS_ORV_OFS2::EStopWay)",
          "ShowPathPlanResult(NS_ORV_OFS2::ICadDraw*)", "GetScanner()", "TransCsol(char const*, int, bool)",
          "getAllSegmentInfo()"})
        expected.insert(facade + member);

    EXPECT_EQ(exportedNames(), expected);
}

TEST(FlyScanSharedLibrary, NeedsNothingOfQt)
{
    const std::string dynamic = run(std::string("readelf -d '") + ORVFLYSCAN2D_FILE + "'");
    EXPECT_NE(dynamic.find("(NEEDED)"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("Qt"), std::string::npos) << dynamic;
    EXPECT_NE(dynamic.find("libOrvFlyScan2D.so.1"), std::string::npos) << "SONAME\n" << dynamic;
}

TEST(FlyScanSharedLibrary, RecordsAndErrorStackWorkThroughTheExports)
{
    NS_ORV_OFS2::TFlyPara para;
    EXPECT_EQ(para.FlyScanPara.fXYRatio, double(0.95f));
    para.FlyScanPara.nWorkMode = 3;
    NS_ORV_OFS2::TFlyPara copy;
    copy = para;
    EXPECT_EQ(copy.FlyScanPara.nWorkMode, 3);

    NS_ORV_OFS2::CErrInfoStack errors;
    errors.PushErr("FlyScan2D::Fly", "stopped");
    std::string text;
    NS_ORV_OFS2::CErrInfoStack moved(std::move(errors));
    moved.GetErrString(text);
    EXPECT_EQ(text, "[FlyScan2D::Fly]-[stopped]\n");
}
