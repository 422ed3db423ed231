/*
 * Forwards the public calls to a FlyScan2D object that is created in the constructor and deleted
 * in the destructor. Parameters, drills and the transform settings are all state of that object,
 * which Prepare, Fly and the drawing calls then work on. Success flags of the file calls are
 * turned from bool into 1 or 0, while Prepare and Fly pass their result through unchanged.
 */
#include "flyscan/COrvFlyScan2D.h"

#include "flyscan/DrillFile.h"
#include "flyscan/FlyScan2D.h"

namespace NS_ORV_OFS2 {

COrvFlyScan2D::COrvFlyScan2D() : m_pImpl(new FlyScan2D) {}

COrvFlyScan2D::~COrvFlyScan2D()
{
    delete m_pImpl;
}

void COrvFlyScan2D::SetInitPara(const TFlyPara &para)
{
    m_pImpl->SetInitPara(para);
}

int COrvFlyScan2D::LoadParasFromFile(const char *path)
{
    // The drill store keeps its copy: the ordering's block sizes stay those
    // of the last SetInitPara.
    return m_pImpl->para.LoadFromIni(path) ? 1 : 0;
}

int COrvFlyScan2D::SaveParasToFile(const char *path)
{
    return m_pImpl->para.SaveToIni(path) ? 1 : 0;
}

void COrvFlyScan2D::AddDrill(const shared_ptr<CDrill> &drill)
{
    m_pImpl->drillStore.AddEntry(drill);
}

void COrvFlyScan2D::ClearDrills()
{
    m_pImpl->drillStore.ClearEntries();
}

int COrvFlyScan2D::AddDrillsFromFile(const char *path)
{
    return ReadDrillFile(m_pImpl->drillStore, path) ? 1 : 0;
}

int COrvFlyScan2D::SaveDrillsToFile(const char *path)
{
    return WriteDrillFile(m_pImpl->drillStore, path) ? 1 : 0;
}

void COrvFlyScan2D::ShowDrills(ICadDraw *draw)
{
    m_pImpl->ShowDrills(draw);
}

int COrvFlyScan2D::Prepare(CErrInfoStack &errors)
{
    return m_pImpl->Prepare(errors);
}

// Only stores the six coefficients; whether a user transform applies is a separate switch, set by
// EnableUserCoordTrans.
void COrvFlyScan2D::SetCsltPara(double a, double b, double c, double d, double e, double f)
{
    m_pImpl->fCsltA = a;
    m_pImpl->fCsltB = b;
    m_pImpl->fCsltC = c;
    m_pImpl->fCsltD = d;
    m_pImpl->fCsltE = e;
    m_pImpl->fCsltF = f;
}

// Keeps the bare pointer and never deletes it here, so the caller's object must outlive its use.
// The result is 1 for null as well.
int COrvFlyScan2D::SetCsltCallback(ICoordTrans *trans)
{
    m_pImpl->pCoordTrans = trans;
    return 1;
}

void COrvFlyScan2D::EnableUserCoordTrans(bool enable)
{
    m_pImpl->bUserCoordTrans = enable;
}

int COrvFlyScan2D::Fly(CErrInfoStack &errors)
{
    return m_pImpl->Fly(errors);
}

// The run loops poll the stop fields only; there is nothing to pause.
void COrvFlyScan2D::Pause() {}

void COrvFlyScan2D::Resume() {}

void COrvFlyScan2D::Stop(EStopWay way)
{
    m_pImpl->Stop(way);
}

void COrvFlyScan2D::ShowPathPlanResult(ICadDraw *draw)
{
    m_pImpl->ShowPathPlanResult(draw);
}

// The implementation's smart pointer keeps ownership; callers must not delete the result.
HIScanner *COrvFlyScan2D::GetScanner()
{
    return m_pImpl->pScanner.get();
}

void COrvFlyScan2D::TransCsol(const char *text, int index, bool send)
{
    m_pImpl->TransCsol(text, index, send);
}

std::vector<COrvFlyScan2D::SegmentInfo> COrvFlyScan2D::getAllSegmentInfo()
{
    return m_pImpl->getAllSegmentInfo();
}

} // namespace NS_ORV_OFS2
