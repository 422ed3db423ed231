/*
 * Gives tests a card object that needs no hardware. It keeps no state, so calls do not affect one
 * another and may come in any order. The answers describe an idle card with an empty buffer, and
 * output arguments are left unwritten.
 */
#pragma once

#include "motion/HIMCCBase.h"

// A card that overrides only what the interface leaves abstract: every call
// succeeds and does nothing.
class BareCard : public HIMCCBase
{
public:
    bool SetPara(const TMCCPara &) override { return true; }
    bool SetLimitFlags(const unsigned char *) override { return true; }
    bool Config() override { return true; }
    bool Open() override { return true; }
    void Close() override {}
    bool OpenBuffer() override { return true; }
    void CloseBuffer() override {}
    // Stays false even after OpenBuffer has reported success, so code that waits for an open
    // buffer would not get on with this card.
    bool IsBufferOpen() override { return false; }
    int GetScaleX() override { return 0; }
    int GetScaleY() override { return 0; }
    int GetScaleZ() override { return 0; }
    // Success without a reply: the caller's buffer keeps its contents and should be initialised
    // beforehand.
    bool GetResponse(char *, int, const QString &) override { return true; }
    bool GetResponseText(const QString &, QString &) override { return true; }
    bool SendCommand(const QString &) override { return true; }
    bool LoadCorFile(const char *, int) override { return true; }
    bool FileDownload(const QString &) override { return true; }
    bool FileUpload(const QString &) override { return true; }
    bool SendLine(const QString &) override { return true; }
    // The three buffer answers agree with each other: a loop waiting for room or for the buffer to
    // drain ends at once.
    int GetBufferCount() override { return 0; }
    bool IsBufferFull() override { return false; }
    bool IsBufferEmpty() override { return true; }
    // The position calls also return true without writing, so the caller's doubles need a value
    // first.
    bool GetAxisPos(int, double *) override { return true; }
    bool GetPos(double *, double *, double *, double *) override { return true; }
    bool GetPos2(double *, double *, double *, double *) override { return true; }
    bool MoveXY(double, double) override { return true; }
    bool MoveAxis(int, double) override { return true; }
    bool JogAxis(int, bool) override { return true; }
    bool MoveAxisRel(int, double) override { return true; }
    void KillAxis(int) override {}
    void Abort() override {}
    void StopAxis(int) override {}
    int GetVariable(char, int) override { return 0; }
    void SetZeroHere(double *, double *) override {}
    void GetZero(double *, double *) override {}
};
