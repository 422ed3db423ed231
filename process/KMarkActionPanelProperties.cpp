// The properties of the object list and the property panel.

#include "process/KMarkAction.h"

#include "settings/SettingAccess.h"

// The list is returned by value through copy, so a caller can iterate over the result while a
// setter replaces the field. Getter and setter must name the same mutex, or they no longer exclude
// each other.
QList<int> KMarkAction::orderLayerIndex() const { return SettingAccess::copy(m_orderLayerIndexMutex, m_orderLayerIndex); }
void KMarkAction::setOrderLayerIndex(const QList<int> &value)
{
    // The result of assign decides whether listeners are told. The signal goes out after assign
    // has returned, so a directly connected slot that reads the list back does not run inside it.
    if (SettingAccess::assign(m_orderLayerIndexMutex, m_orderLayerIndex, value))
        emit orderLayerIndexChanged();
}

QStringList KMarkAction::orderType() const { return SettingAccess::copy(m_orderTypeMutex, m_orderType); }
// Each order list has its own mutex and signal, so several lists cannot be replaced as one unit: a
// reader between setOrderType and setOrderColor can get new types with old colours.
void KMarkAction::setOrderType(const QStringList &value)
{
    if (SettingAccess::assign(m_orderTypeMutex, m_orderType, value))
        emit orderTypeChanged();
}

QList<QColor> KMarkAction::orderColor() const { return SettingAccess::copy(m_orderColorMutex, m_orderColor); }
// The length is not compared with that of the other order lists. Code that uses one index across
// several lists has to check it against each.
void KMarkAction::setOrderColor(const QList<QColor> &value)
{
    if (SettingAccess::assign(m_orderColorMutex, m_orderColor, value))
        emit orderColorChanged();
}

QList<bool> KMarkAction::orderSelect() const { return SettingAccess::copy(m_orderSelectMutex, m_orderSelect); }
// A single flag is changed by reading the list, editing the copy and passing the whole list back.
// The mutex covers each call, not that sequence, so of two threads doing it at once the later one
// can overwrite the other's edit.
void KMarkAction::setOrderSelect(const QList<bool> &value)
{
    if (SettingAccess::assign(m_orderSelectMutex, m_orderSelect, value))
        emit orderSelectChanged();
}

// Read directly, without a mutex; what another thread may see therefore rests on the field's own
// type.
int KMarkAction::sortedEntities() const { return m_sortedEntities; }
void KMarkAction::setSortedEntities(int value)
{
    if (SettingAccess::change(m_sortedEntities, value))
        emit sortedEntitiesChanged();
}

int KMarkAction::sortedSelected() const { return m_sortedSelected; }
// Passed on without comparing it with sortedEntities, so the two agree only if the caller sets
// them so.
void KMarkAction::setSortedSelected(int value)
{
    if (SettingAccess::change(m_sortedSelected, value))
        emit sortedSelectedChanged();
}

int KMarkAction::modelEntities() const { return m_modelEntities; }
void KMarkAction::setModelEntities(int value)
{
    // The signal is emitted without the value, so a slot calls the getter. With a queued
    // connection, announced changes to 3 and then 4 can run the slot twice and give it 4 both
    // times.
    if (SettingAccess::change(m_modelEntities, value))
        emit modelEntitiesChanged();
}

int KMarkAction::selectModel() const { return m_selectModel; }
// A negative number is passed on just like 0, so code that uses the value as an index must check
// it first.
void KMarkAction::setSelectModel(int value)
{
    if (SettingAccess::change(m_selectModel, value))
        emit selectModelChanged();
}

// QString shares its data until one side is modified, so this copy is cheap even for a long text,
// and a later set does not alter what the caller holds.
QString KMarkAction::curSelectContains() const { return SettingAccess::copy(m_curSelectContainsMutex, m_curSelectContains); }
void KMarkAction::setCurSelectContains(const QString &value)
{
    if (SettingAccess::assign(m_curSelectContainsMutex, m_curSelectContains, value))
        emit curSelectContainsChanged();
}

bool KMarkAction::isRatio() const { return m_isRatio; }
// Hands over the flag alone; no size is adjusted here. Code that must react has to listen to the
// signal or read the flag when it resizes.
void KMarkAction::setIsRatio(bool value)
{
    if (SettingAccess::change(m_isRatio, value))
        emit isRatioChanged();
}

int KMarkAction::datum() const { return m_datum; }
void KMarkAction::setDatum(int value)
{
    if (SettingAccess::change(m_datum, value))
        emit datumChanged();
}

QString KMarkAction::arcClockwise() const { return SettingAccess::copy(m_arcClockwiseMutex, m_arcClockwise); }
// The value is text, not a flag, and is not examined: an empty or differently spelled string is
// handed on like an expected one, so readers need a branch for it.
void KMarkAction::setArcClockwise(const QString &value)
{
    if (SettingAccess::assign(m_arcClockwiseMutex, m_arcClockwise, value))
        emit arcClockwiseChanged();
}

QString KMarkAction::circleClockwise() const { return SettingAccess::copy(m_circleClockwiseMutex, m_circleClockwise); }
// Arc, circle, ellipse and rectangle keep separate texts; setting this one leaves the other three
// as they are.
void KMarkAction::setCircleClockwise(const QString &value)
{
    if (SettingAccess::assign(m_circleClockwiseMutex, m_circleClockwise, value))
        emit circleClockwiseChanged();
}

QString KMarkAction::ellipseClockwise() const { return SettingAccess::copy(m_ellipseClockwiseMutex, m_ellipseClockwise); }
void KMarkAction::setEllipseClockwise(const QString &value)
{
    if (SettingAccess::assign(m_ellipseClockwiseMutex, m_ellipseClockwise, value))
        emit ellipseClockwiseChanged();
}

QString KMarkAction::rectClockwise() const { return SettingAccess::copy(m_rectClockwiseMutex, m_rectClockwise); }
void KMarkAction::setRectClockwise(const QString &value)
{
    if (SettingAccess::assign(m_rectClockwiseMutex, m_rectClockwise, value))
        emit rectClockwiseChanged();
}

double KMarkAction::arcRadiusDisplay() const { return m_arcRadiusDisplay; }
// The display value and arcRadius are two fields. Setting 5 here leaves m_arcRadius at its old
// value, so code that wants both alike must call both setters.
void KMarkAction::setArcRadiusDisplay(double value)
{
    // The number is not rounded first: the sum 0.1 + 0.2 goes in as 0.30000000000000004, which is
    // a different double from 0.3.
    if (SettingAccess::change(m_arcRadiusDisplay, value))
        emit arcRadiusDisplayChanged();
}

double KMarkAction::arcStartAngleDisplay() const { return m_arcStartAngleDisplay; }
// Start and end are announced one by one. Going from 0 and 90 to 180 and 270, a slot run directly
// by this signal still reads 90 as the end, so it should not assume a matching pair.
void KMarkAction::setArcStartAngleDisplay(double value)
{
    if (SettingAccess::change(m_arcStartAngleDisplay, value))
        emit arcStartAngleDisplayChanged();
}

double KMarkAction::arcEndAngleDisplay() const { return m_arcEndAngleDisplay; }
void KMarkAction::setArcEndAngleDisplay(double value)
{
    if (SettingAccess::change(m_arcEndAngleDisplay, value))
        emit arcEndAngleDisplayChanged();
}

double KMarkAction::arcRadius() const { return m_arcRadius; }
// Zero, negative and non-finite radii are not filtered here. createArc tests its own arguments for
// finite values and does not read this field.
void KMarkAction::setArcRadius(double value)
{
    if (SettingAccess::change(m_arcRadius, value))
        emit arcRadiusChanged();
}

double KMarkAction::arcStartAngle() const { return m_arcStartAngle; }
// No unit is converted: the getter gives the number in the unit the caller used. createArc expects
// degrees, so a value meant for it must be in degrees.
void KMarkAction::setArcStartAngle(double value)
{
    if (SettingAccess::change(m_arcStartAngle, value))
        emit arcStartAngleChanged();
}

double KMarkAction::arcEndAngle() const { return m_arcEndAngle; }
// The angle is not folded into one turn, so 450 is not reduced to 90, and an end below the start
// is not swapped.
void KMarkAction::setArcEndAngle(double value)
{
    if (SettingAccess::change(m_arcEndAngle, value))
        emit arcEndAngleChanged();
}

double KMarkAction::ellipseStartAngleDisplay() const { return m_ellipseStartAngleDisplay; }
void KMarkAction::setEllipseStartAngleDisplay(double value)
{
    if (SettingAccess::change(m_ellipseStartAngleDisplay, value))
        emit ellipseStartAngleDisplayChanged();
}

double KMarkAction::ellipseEndAngleDisplay() const { return m_ellipseEndAngleDisplay; }
void KMarkAction::setEllipseEndAngleDisplay(double value)
{
    if (SettingAccess::change(m_ellipseEndAngleDisplay, value))
        emit ellipseEndAngleDisplayChanged();
}

double KMarkAction::ellipseStartAngle() const { return m_ellipseStartAngle; }
// createEllipse does not read this angle or the end angle; it passes a sweep of 0 to 2 pi, so a
// change here does not alter the shapes it builds.
void KMarkAction::setEllipseStartAngle(double value)
{
    if (SettingAccess::change(m_ellipseStartAngle, value))
        emit ellipseStartAngleChanged();
}

double KMarkAction::ellipseEndAngle() const { return m_ellipseEndAngle; }
void KMarkAction::setEllipseEndAngle(double value)
{
    if (SettingAccess::change(m_ellipseEndAngle, value))
        emit ellipseEndAngleChanged();
}

QString KMarkAction::fontStrDisplay() const { return SettingAccess::copy(m_fontStrDisplayMutex, m_fontStrDisplay); }
// Text, family, spacing and alignment each have their own signal, so a caller that sets all four
// can trigger four updates, the first three with some old values still in place.
void KMarkAction::setFontStrDisplay(const QString &value)
{
    if (SettingAccess::assign(m_fontStrDisplayMutex, m_fontStrDisplay, value))
        emit fontStrDisplayChanged();
}

QString KMarkAction::fontFamilyDisplay() const { return SettingAccess::copy(m_fontFamilyDisplayMutex, m_fontFamilyDisplay); }
void KMarkAction::setFontFamilyDisplay(const QString &value)
{
    if (SettingAccess::assign(m_fontFamilyDisplayMutex, m_fontFamilyDisplay, value))
        emit fontFamilyDisplayChanged();
}

double KMarkAction::fontSpacingDisplay() const { return m_fontSpacingDisplay; }
void KMarkAction::setFontSpacingDisplay(double value)
{
    if (SettingAccess::change(m_fontSpacingDisplay, value))
        emit fontSpacingDisplayChanged();
}

int KMarkAction::fontAlignDisplay() const { return m_fontAlignDisplay; }
void KMarkAction::setFontAlignDisplay(int value)
{
    if (SettingAccess::change(m_fontAlignDisplay, value))
        emit fontAlignDisplayChanged();
}

double KMarkAction::rectRotateAngleDisplay() const { return m_rectRotateAngleDisplay; }
// Independent of rectRotateAngle: neither setter writes the other's field.
void KMarkAction::setRectRotateAngleDisplay(double value)
{
    if (SettingAccess::change(m_rectRotateAngleDisplay, value))
        emit rectRotateAngleDisplayChanged();
}

double KMarkAction::rectAngleRadiusDisplay() const { return m_rectAngleRadiusDisplay; }
void KMarkAction::setRectAngleRadiusDisplay(double value)
{
    if (SettingAccess::change(m_rectAngleRadiusDisplay, value))
        emit rectAngleRadiusDisplayChanged();
}

int KMarkAction::rectStartCornerIndexDisplay() const { return m_rectStartCornerIndexDisplay; }
// The index is not limited to the corners of a rectangle here, and createRectangle also hands its
// own index on untested, so the range must be right at the caller.
void KMarkAction::setRectStartCornerIndexDisplay(int value)
{
    if (SettingAccess::change(m_rectStartCornerIndexDisplay, value))
        emit rectStartCornerIndexDisplayChanged();
}

double KMarkAction::rectRotateAngle() const { return m_rectRotateAngle; }
void KMarkAction::setRectRotateAngle(double value)
{
    if (SettingAccess::change(m_rectRotateAngle, value))
        emit rectRotateAngleChanged();
}

double KMarkAction::rectAngleRadius() const { return m_rectAngleRadius; }
// The radius is not limited against the rectangle's sides, because this setter knows neither of
// them.
void KMarkAction::setRectAngleRadius(double value)
{
    if (SettingAccess::change(m_rectAngleRadius, value))
        emit rectAngleRadiusChanged();
}

int KMarkAction::rectStartCornerIndex() const { return m_rectStartCornerIndex; }
void KMarkAction::setRectStartCornerIndex(int value)
{
    if (SettingAccess::change(m_rectStartCornerIndex, value))
        emit rectStartCornerIndexChanged();
}

QString KMarkAction::codeStrDisplay() const { return SettingAccess::copy(m_codeStrDisplayMutex, m_codeStrDisplay); }
// The text is not tested against the code's format or mode. When both text and format change, a
// slot run directly by the first signal sees the new one beside the old other.
void KMarkAction::setCodeStrDisplay(const QString &value)
{
    if (SettingAccess::assign(m_codeStrDisplayMutex, m_codeStrDisplay, value))
        emit codeStrDisplayChanged();
}

double KMarkAction::codeWidthDisplay() const { return m_codeWidthDisplay; }
void KMarkAction::setCodeWidthDisplay(double value)
{
    if (SettingAccess::change(m_codeWidthDisplay, value))
        emit codeWidthDisplayChanged();
}

int KMarkAction::codeFormatDisplay() const { return m_codeFormatDisplay; }
void KMarkAction::setCodeFormatDisplay(int value)
{
    if (SettingAccess::change(m_codeFormatDisplay, value))
        emit codeFormatDisplayChanged();
}

int KMarkAction::codeModeDisplay() const { return m_codeModeDisplay; }
void KMarkAction::setCodeModeDisplay(int value)
{
    if (SettingAccess::change(m_codeModeDisplay, value))
        emit codeModeDisplayChanged();
}

bool KMarkAction::imageInvert() const { return m_imageInvert; }
// No pixels are touched here; the image changes only through code that hears the signal or reads
// the flag later.
void KMarkAction::setImageInvert(bool value)
{
    if (SettingAccess::change(m_imageInvert, value))
        emit imageInvertChanged();
}

bool KMarkAction::imageGreyScale() const { return m_imageGreyScale; }
void KMarkAction::setImageGreyScale(bool value)
{
    if (SettingAccess::change(m_imageGreyScale, value))
        emit imageGreyScaleChanged();
}

bool KMarkAction::imageFlipHori() const { return m_imageFlipHori; }
// The flag is a state, not a toggle: passing true twice does not flip back. It is independent of
// imageFlipVert, so both can be on together.
void KMarkAction::setImageFlipHori(bool value)
{
    if (SettingAccess::change(m_imageFlipHori, value))
        emit imageFlipHoriChanged();
}

bool KMarkAction::imageFlipVert() const { return m_imageFlipVert; }
void KMarkAction::setImageFlipVert(bool value)
{
    if (SettingAccess::change(m_imageFlipVert, value))
        emit imageFlipVertChanged();
}

bool KMarkAction::imageFixed() const { return m_imageFixed; }
void KMarkAction::setImageFixed(bool value)
{
    if (SettingAccess::change(m_imageFixed, value))
        emit imageFixedChanged();
}

double KMarkAction::imageHoriRes() const { return m_imageHoriRes; }
// imageFixed is not consulted, and the vertical resolution is not adjusted to match.
void KMarkAction::setImageHoriRes(double value)
{
    if (SettingAccess::change(m_imageHoriRes, value))
        emit imageHoriResChanged();
}

double KMarkAction::imageVertRes() const { return m_imageVertRes; }
// Zero is passed on like other numbers, so code that divides by the resolution must test it.
void KMarkAction::setImageVertRes(double value)
{
    if (SettingAccess::change(m_imageVertRes, value))
        emit imageVertResChanged();
}
