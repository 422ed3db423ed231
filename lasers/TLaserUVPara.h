/*
 * Carries a laser's configuration to configure as a small record whose class and number both tell
 * the laser kind. Each derived constructor passes its own Type to the base, and a model compares
 * that number in type with the one it accepts before using the record. Where more than the number
 * is needed, UvKeywordLaser casts the base reference to the concrete class with dynamic_cast and
 * reads the frequency limits. The numbers are distinct and must stay so, since RKeywordLaser goes
 * by the number alone.
 */
#pragma once

// Parameter records that the laser factory hands to HILaserBase::configure.
// Each model accepts only the record of its own type id; a field the factory
// does not fill stays zero. Type ids 2, 3, 4 and 7 are unused.

#include <QString>

// Only pointers to the card are held, so the class need not be defined here.
class HIMCCBase;

class TLaserUVPara
{
public:
    // The default -1 equals no record's Type, so a plain base record matches none of the kinds
    // below.
    explicit TLaserUVPara(int type = -1) : type(type) {}
    // Being virtual lets dynamic_cast work on a base reference and lets a record be deleted
    // through a base pointer.
    virtual ~TLaserUVPara();

    int type;
};

// LASERUV_OPTOWAVE_UV12
class TOPTOWAVEUV12Para : public TLaserUVPara
{
public:
    static constexpr int Type = 0;
    TOPTOWAVEUV12Para() : TLaserUVPara(Type) {}
    // UvKeywordLaser::setFrequency accepts minFrequency to maxFrequency with both ends included;
    // left at 0 and 0, they admit only 0 Hz.
    int minFrequency = 0; // Hz
    int maxFrequency = 0; // Hz
};

// LASERUV_SP_PULSEO355
class PULSEO355Para : public TLaserUVPara
{
public:
    static constexpr int Type = 1;
    PULSEO355Para() : TLaserUVPara(Type) {}
    int minFrequency = 0; // Hz
    int maxFrequency = 0; // Hz
};

// LASER_HUAEAYSPRUCE_Q532
class HUAEAYSPRUCEPara : public TLaserUVPara
{
public:
    static constexpr int Type = 5;
    HUAEAYSPRUCEPara() : TLaserUVPara(Type) {}
};

// LASERUV_INNGU_PLUSE355
class INNGUPLUSE355Para : public TLaserUVPara
{
public:
    static constexpr int Type = 6;
    INNGUPLUSE355Para() : TLaserUVPara(Type) {}
    int minFrequency = 0; // Hz
    int maxFrequency = 0; // Hz
};

// LASER_FIBER
class TFIBERMODELPara : public TLaserUVPara
{
public:
    static constexpr int Type = 8;
    TFIBERMODELPara() : TLaserUVPara(Type) {}
    // Whoever fills this in must keep the card alive for as long as the pointer is used.
    HIMCCBase *card = nullptr; // not owned
};

// LASER_HUAEAYSPRUCE_POPLAR355
class HUAEAYSPRUCE_POPLAR355Para : public TLaserUVPara
{
public:
    static constexpr int Type = 9;
    HUAEAYSPRUCE_POPLAR355Para() : TLaserUVPara(Type) {}
};

// LASER_HUAEAYSPRUCE_35512
class HUAEAYSPRUCE_35512Para : public TLaserUVPara
{
public:
    static constexpr int Type = 10;
    HUAEAYSPRUCE_35512Para() : TLaserUVPara(Type) {}
};

// LASER_INNGU_GRACE355
class INNGUGRACE355Para : public TLaserUVPara
{
public:
    static constexpr int Type = 11;
    INNGUGRACE355Para() : TLaserUVPara(Type) {}
};

// LASER_AIO_DSH355
class AIOSDH355Para : public TLaserUVPara
{
public:
    static constexpr int Type = 12;
    AIOSDH355Para() : TLaserUVPara(Type) {}
};

// LASER_JPT_FIBER
class TJPTFIBERMODELPara : public TLaserUVPara
{
public:
    static constexpr int Type = 13;
    TJPTFIBERMODELPara() : TLaserUVPara(Type) {}
    // The field matches TFIBERMODELPara's, but the classes are unrelated: a dynamic_cast to one
    // fails on the other.
    HIMCCBase *card = nullptr; // not owned
};

// LASER_EDGEWAVE_SN0910
class EDGEWAVE_SN0910Para : public TLaserUVPara
{
public:
    static constexpr int Type = 14;
    EDGEWAVE_SN0910Para() : TLaserUVPara(Type) {}
};

// LASER_EDGEWAVE_BX
class LASER_EDGEWAVE_BXPara : public TLaserUVPara
{
public:
    static constexpr int Type = 15;
    LASER_EDGEWAVE_BXPara() : TLaserUVPara(Type) {}
};

// LASER_YPP_GN_20
class LASER_YPP_GN_20Para : public TLaserUVPara
{
public:
    static constexpr int Type = 16;
    LASER_YPP_GN_20Para() : TLaserUVPara(Type) {}
};

// LASERUV_OPTOWAVE_AOPICO
class TOPTOWAVEAOPICOPara : public TLaserUVPara
{
public:
    static constexpr int Type = 17;
    TOPTOWAVEAOPICOPara() : TLaserUVPara(Type) {}
    // Read through this class's own cast in frequencyLimits; a new record with limits for
    // UvKeywordLaser needs a case there too.
    int minFrequency = 0; // Hz
    int maxFrequency = 0; // Hz
};

// LASER_JPT_SEAL355
class JPTSEAL355Para : public TLaserUVPara
{
public:
    static constexpr int Type = 18;
    JPTSEAL355Para() : TLaserUVPara(Type) {}
};

// LASER_HAIMUXING_NAMELESS
class LASER_HAIMUXING_NAMELESSPara : public TLaserUVPara
{
public:
    // RKeywordLaser::configure reads nothing but the number, so a record for that base needs no
    // fields.
    static constexpr int Type = 19;
    LASER_HAIMUXING_NAMELESSPara() : TLaserUVPara(Type) {}
};

// LASER_INNGU_PICOSECOND
class INNGU_PICOSECONDPara : public TLaserUVPara
{
public:
    static constexpr int Type = 20;
    INNGU_PICOSECONDPara() : TLaserUVPara(Type) {}
};

// LASER_GUOSHEN_PICOSECOND
class GUOSHEN_PICOSECONDPara : public TLaserUVPara
{
public:
    static constexpr int Type = 21;
    GUOSHEN_PICOSECONDPara() : TLaserUVPara(Type) {}
};

// LASER_GRACE_BLAZER
class TGraceBlazerPara : public TLaserUVPara
{
public:
    static constexpr int Type = 22;
    TGraceBlazerPara() : TLaserUVPara(Type) {}
};

// LASER_HUAEAYSPRUCE_OLIVE_35510
class HUAEAYSPRUCE_35510Para : public TLaserUVPara
{
public:
    static constexpr int Type = 23;
    HUAEAYSPRUCE_35510Para() : TLaserUVPara(Type) {}
};

// LASER_BELLIN
class BellinPara : public TLaserUVPara
{
public:
    static constexpr int Type = 24;
    BellinPara() : TLaserUVPara(Type) {}
};

// LASER_LUOGEN_LNS532
class LUOGENLNS532Para : public TLaserUVPara
{
public:
    static constexpr int Type = 25;
    LUOGENLNS532Para() : TLaserUVPara(Type) {}
};

// LASER_BELLIN_TELNET
class BellinTelAmberNxPara : public TLaserUVPara
{
public:
    static constexpr int Type = 26;
    BellinTelAmberNxPara() : TLaserUVPara(Type) {}
    // Stays empty unless set; it is the one text field among the records.
    QString host; // telnet host
};

// LASER_KAIPULIN_PICOSECOND
class KAIPULIN_PICOSECONDPara : public TLaserUVPara
{
public:
    static constexpr int Type = 27;
    KAIPULIN_PICOSECONDPara() : TLaserUVPara(Type) {}
};
