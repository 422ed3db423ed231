/*
 * Turns a fixed table of names and numbers into a map that callers share by reference. The first
 * call to zintSymbologies runs the builder, which copies each row into Qt strings under its
 * lower-case name, and later calls return the same map. A further symbology needs one more row in
 * the table and no other change here.
 */
#include "entities/KZintSymbology.h"

namespace {

// Holds only literal pointers and a number, so the table needs no constructors at start-up; the Qt
// strings are made when the map is built.
struct Row
{
    // Used as map key and as the record's name, so it must be unique: inserting a key twice would
    // replace the earlier entry. Lookup is case-sensitive, so "QRCODE" finds nothing where
    // "qrcode" does.
    const char *name;
    // Stored separately because it is not just the name in capitals: "code16k" shows as "Code 16K"
    // and "ultra" as "Ultracode".
    const char *displayName;
    // Written out in each row because the numbers have gaps: 4 is followed by 6, so the row
    // position cannot replace it.
    int symbology;
};

// zint's symbology numbers by their lower-case macro names.
const Row rows[] = {
    {"code11", "CODE11", 1},
    {"c25standard", "C25STANDARD", 2},
    {"c25inter", "C25INTER", 3},
    {"c25iata", "C25IATA", 4},
    {"c25logic", "C25LOGIC", 6},
    {"c25ind", "C25IND", 7},
    {"code39", "CODE39", 8},
    {"excode39", "EXCODE39", 9},
    {"eanx", "EANX", 13},
    {"eanx_chk", "EANX_CHK", 14},
    {"gs1_128", "GS1_128", 16},
    {"codabar", "CODABAR", 18},
    {"code128", "CODE128", 20},
    {"dpleit", "DPLEIT", 21},
    {"dpident", "DPIDENT", 22},
    {"code16k", "Code 16K", 23},
    {"code49", "Code 49", 24},
    {"code93", "CODE93", 25},
    {"flat", "FLAT", 28},
    {"dbar_omn", "DBAR_OMN", 29},
    {"dbar_ltd", "DBAR_LTD", 30},
    {"dbar_exp", "DBAR_EXP", 31},
    {"telepen", "TELEPEN", 32},
    {"upca", "UPCA", 34},
    {"upca_chk", "UPCA_CHK", 35},
    {"upce", "UPCE", 37},
    {"upce_chk", "UPCE_CHK", 38},
    {"postnet", "POSTNET", 40},
    {"msi_plessey", "MSI_PLESSEY", 47},
    {"fim", "FIM", 49},
    {"logmars", "LOGMARS", 50},
    {"pharma", "PHARMA", 51},
    {"pzn", "PZN", 52},
    {"pharma_two", "PHARMA_TWO", 53},
    {"cepnet", "CEPNET", 54},
    {"pdf417", "PDF417", 55},
    {"pdf417comp", "PDF417COMP", 56},
    {"maxicode", "MAXICODE", 57},
    {"qrcode", "QRCODE", 58},
    {"code128ab", "CODE128AB", 60},
    {"auspost", "AUSPOST", 63},
    {"ausreply", "AUSREPLY", 66},
    {"ausroute", "AUSROUTE", 67},
    {"ausredirect", "AUSREDIRECT", 68},
    {"isbnx", "ISBNX", 69},
    {"rm4scc", "RM4SCC", 70},
    {"datamatrix", "DATAMATRIX", 71},
    {"ean14", "EAN14", 72},
    {"vin", "VIN", 73},
    {"codablockf", "CODABLOCKF", 74},
    {"nve18", "NVE18", 75},
    {"japanpost", "JAPANPOST", 76},
    {"koreapost", "KOREAPOST", 77},
    {"dbar_stk", "DBAR_STK", 79},
    {"dbar_omnstk", "DBAR_OMNSTK", 80},
    {"dbar_expstk", "DBAR_EXPSTK", 81},
    {"planet", "PLANET", 82},
    {"micropdf417", "MICROPDF417", 84},
    {"usps_imail", "USPS_IMAIL", 85},
    {"plessey", "PLESSEY", 86},
    {"telepen_num", "TELEPEN_NUM", 87},
    {"itf14", "ITF14", 89},
    {"kix", "KIX", 90},
    {"aztec", "AZTEC", 92},
    {"daft", "DAFT", 93},
    {"dpd", "DPD", 96},
    {"microqr", "MICROQR", 97},
    {"hibc_128", "HIBC_128", 98},
    {"hibc_39", "HIBC_39", 99},
    {"hibc_dm", "HIBC_DM", 102},
    {"hibc_qr", "HIBC_QR", 104},
    {"hibc_pdf", "HIBC_PDF", 106},
    {"hibc_micpdf", "HIBC_MICPDF", 108},
    {"hibc_blockf", "HIBC_BLOCKF", 110},
    {"hibc_aztec", "HIBC_AZTEC", 112},
    {"dotcode", "DOTCODE", 115},
    {"hanxin", "HANXIN", 116},
    {"mailmark_2d", "MAILMARK_2D", 119},
    {"upu_s10", "UPU_S10", 120},
    {"mailmark_4s", "MAILMARK_4S", 121},
    {"azrune", "AZRUNE", 128},
    {"code32", "CODE32", 129},
    {"eanx_cc", "EANX_CC", 130},
    {"gs1_128_cc", "GS1_128_CC", 131},
    {"dbar_omn_cc", "DBAR_OMN_CC", 132},
    {"dbar_ltd_cc", "DBAR_LTD_CC", 133},
    {"dbar_exp_cc", "DBAR_EXP_CC", 134},
    {"upca_cc", "UPCA_CC", 135},
    {"upce_cc", "UPCE_CC", 136},
    {"dbar_stk_cc", "DBAR_STK_CC", 137},
    {"dbar_omnstk_cc", "DBAR_OMNSTK_CC", 138},
    {"dbar_expstk_cc", "DBAR_EXPSTK_CC", 139},
    {"channel", "CHANNEL", 140},
    {"codeone", "CODEONE", 141},
    {"gridmatrix", "GRIDMATRIX", 142},
    {"upnqr", "UPNQR", 143},
    {"ultra", "Ultracode", 144},
    {"rmqr", "RMQR", 145},
    {"bc412", "BC412", 146},
};

// The order of the rows does not reach the callers, since QMap sorts by key: iteration starts at
// "auspost" although "code11" heads the table.
QMap<QString, KZintSymbology> buildMap()
{
    QMap<QString, KZintSymbology> map;
    for (const Row &r : rows)
        map.insert(QString::fromLatin1(r.name),
                   {QString::fromLatin1(r.name), QString::fromLatin1(r.displayName), r.symbology});
    return map;
}

} // namespace

const QMap<QString, KZintSymbology> &zintSymbologies()
{
    // A local static is initialised once even if several threads make the first call together. The
    // returned reference stays valid until the program shuts down.
    static const QMap<QString, KZintSymbology> map = buildMap();
    return map;
}
