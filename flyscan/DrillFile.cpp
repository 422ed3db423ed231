#include "flyscan/DrillFile.h"

#include "common/CLocaleFormat.h"
#include "flyscan/CDrillStore.h"
#include "flyscan/CStdFile.h"
#include "flyscan/ToSingle.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace NS_ORV_OFS2 {

namespace {

// Modal state of a drill file being read.
struct TReadState
{
    float x = 0.0f;
    float y = 0.0f;
    float i = 0.0f;
    float j = 0.0f;
    shared_ptr<CDrill> drill;
    bool hasDrill = false;
};

// The number after the first upper-case letter, else after the first
// lower-case one, narrowed to single precision. False when neither occurs.
// A letter followed by no number reads 0, as the C library's conversion does.
bool letterValue(const std::string &line, char upper, float &value)
{
    size_t at = line.find(upper);
    if (at == std::string::npos)
        at = line.find(char(upper - 'A' + 'a'));
    if (at == std::string::npos)
        return false;
    value = ToSingle(parseDoubleC(line.c_str() + at + 1));
    return true;
}

// The decimal number starting at the third character, held below any
// overflow: only 0 to 3 matter.
int commandNumber(const std::string &line)
{
    int number = 0;
    for (size_t k = 2; k < line.size() && line[k] >= '0' && line[k] <= '9'; ++k)
        number = number > 1000 ? number : number * 10 + (line[k] - '0');
    return number;
}

void finishDrill(CDrillStore &store, TReadState &state)
{
    if (state.hasDrill)
        store.AddEntry(state.drill);
    state.hasDrill = false;
}

void readLine(CDrillStore &store, TReadState &state, const std::string &line)
{
    if (line.size() < 3 || line[0] != 'G' || line[1] != '0' || line[2] < '0' || line[2] > '3')
        return;
    const int command = commandNumber(line);
    if (command > 3)
        return;
    if (command != 0 && !state.hasDrill)
        return;

    // The letters only take effect when every value of the line is finite:
    // an overflowing or "nan" value drops the whole line.
    float x = state.x, y = state.y, i = state.i, j = state.j;
    letterValue(line, 'X', x);
    letterValue(line, 'Y', y);
    if (command >= 2) {
        letterValue(line, 'I', i);
        letterValue(line, 'J', j);
    }
    const float cx = state.x + i;
    const float cy = state.y + j;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(i) || !std::isfinite(j))
        return;
    if (command >= 2 && (!std::isfinite(cx) || !std::isfinite(cy)))
        return;
    state.x = x;
    state.y = y;
    state.i = i;
    state.j = j;

    const double point[2] = {x, y};
    TArcInfo arc;
    if (command == 0) {
        finishDrill(store, state);
        state.drill = shared_ptr<CDrill>(new CDrill);
        state.hasDrill = true;
    } else if (command >= 2) {
        arc.nKind = command == 2 ? 1 : 2;
        arc.cx = cx;
        arc.cy = cy;
    }
    state.drill->AddVertex(point, arc);
}

} // namespace

bool ReadDrillFile(CDrillStore &store, const char *path)
{
    // Read byte by byte rather than by CStdFile::ReadLine: a NUL or 0xFF byte
    // ends the whole file here, not just the line it is in.
    FILE *file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return false;
    TReadState state;
    std::string line;
    char buffer[65536];
    bool ended = false;
    while (!ended) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, file);
        if (n == 0)
            break;
        for (size_t k = 0; k < n; ++k) {
            const unsigned char c = static_cast<unsigned char>(buffer[k]);
            if (c == 0 || c == 0xFF) {
                ended = true;
                break;
            }
            if (c == '\r' || c == '\n') {
                if (!line.empty())
                    readLine(store, state, line);
                line.clear();
            } else {
                line.push_back(char(c));
            }
        }
    }
    const bool failed = !ended && std::ferror(file);
    std::fclose(file);
    if (!line.empty())
        readLine(store, state, line);
    finishDrill(store, state);
    return !failed;
}

bool WriteDrillFile(const CDrillStore &store, const char *path)
{
    CStdFile file(path ? path : "", CStdFile::Write);
    if (!file.Open())
        return false;
    bool written = true;
    for (const TDrillEntry &entry : store.vecEntries) {
        const CDrill &drill = *entry.pDrill;
        if (drill.vertices.size() < 2)
            continue;
        double previousX = 0, previousY = 0;
        for (size_t k = 0; k < drill.vertices.size(); ++k) {
            const TDrillVertex &v = *drill.vertices[k];
            const double x = ToSingle(v.x);
            const double y = ToSingle(v.y);
            std::string line;
            if (k == 0)
                line = formatC("G00X%.3fY%.3f\n", x, y);
            else if (v.arc.nKind == 0)
                line = formatC("G01X%.3fY%.3f\n", x, y);
            else
                line = formatC(v.arc.nKind == 1 ? "G02X%.3fY%.3fI%.3fJ%.3f\n" : "G03X%.3fY%.3fI%.3fJ%.3f\n", x, y,
                               double(ToSingle(v.arc.cx - previousX)), double(ToSingle(v.arc.cy - previousY)));
            written = file.WriteText(line.c_str()) && written;
            previousX = v.x;
            previousY = v.y;
        }
    }
    file.Close();
    return written;
}

} // namespace NS_ORV_OFS2
