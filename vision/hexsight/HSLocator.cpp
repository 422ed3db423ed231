/*
 * Finds instances of the stored models in the input picture and moves those models to and from
 * model files. Execute drives a run: search translates the settings, collects candidates for each
 * model, thins them out and leaves the survivors in m_instances, best first; their poses are then
 * copied to m_poses and publish hands scenes to the database. Pose getters read m_poses and the
 * other instance getters read m_instances, so both must keep the same order. Instances name their
 * model by list position, so read the results before replacing the models.
 */
#include "vision/hexsight/HSLocator.h"

#include "common/WholeFileWrite.h"
#include "vision/hexsight/HSDatabase.h"
#include "vision/hexsight/HSModelFile.h"
#include "vision/hexsight/HSSearch.h"

#include <QFile>
#include <QFileInfo>

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

HSLocator::HSLocator() = default;
HSLocator::~HSLocator() = default;

void HSLocator::SetDatabase(int handle, int)
{
    // The handle is kept only if it resolves now; otherwise 0 replaces any earlier binding.
    m_database = HSDatabase::fromHandle(handle) ? handle : 0;
}

HSImage *HSLocator::inputImage() const
{
    // Handle, view and image are looked up afresh on each call and no pointer is kept, so a
    // database that no longer resolves gives null here.
    HSDatabase *database = HSDatabase::fromHandle(m_database);
    HSView *view = database ? database->findView(m_inputGreyScaleImageView) : nullptr;
    return view ? view->findImage(m_inputGreyScaleImage) : nullptr;
}

void HSLocator::SetMinimumRequiredFeatures(int value)
{
    m_minimumRequiredFeatures = std::max(0, value);
}

void HSLocator::SetContrastPolarity(int value)
{
    // An unknown mode is ignored and the old one stays, unlike the two levels below, which are
    // pulled into range: 14 becomes 10 and -3 becomes 0.
    if (value >= 0 && value <= 3)
        m_contrastPolarity = value;
}

void HSLocator::SetPositioningLevel(int value)
{
    m_positioningLevel = std::clamp(value, 0, 10);
}

void HSLocator::SetRecognitionLevel(int value)
{
    m_recognitionLevel = std::clamp(value, 0, 10);
}

void HSLocator::SetMaximumInstanceCount(int value)
{
    // At least one, so that switching the limit on can never empty a successful result.
    m_maximumInstanceCount = std::max(1, value);
}

void HSLocator::NewModelDatabase()
{
    // Destroys the models, so pointers obtained from AddModel or GetModel must not be used
    // afterwards.
    m_models.clear();
}

HSModel *HSLocator::AddModel(const QString &name)
{
    // The vector holds pointers, so its growth does not move the models and earlier results of
    // AddModel stay valid.
    m_models.push_back(std::make_unique<HSModel>(this, name));
    return m_models.back().get();
}

int HSLocator::GetModelIndex(const QString &name) const
{
    for (size_t i = 0; i < m_models.size(); ++i) {
        if (m_models[i]->GetName() == name)
            return int(i);
    }
    return -1;
}

HSModel *HSLocator::GetModel(int index)
{
    // A bad index, including the -1 of GetModelIndex, answers the inert model, so a lookup by name
    // can be chained without a null check.
    return index >= 0 && index < int(m_models.size()) ? m_models[size_t(index)].get() : &m_inertModel;
}

bool HSLocator::SaveModelDatabase(const QString &path, bool overwrite)
{
    if (path.isEmpty())
        return false;
    const QString target = HSModelFile::writePath(path);
    // Checked on the name that writePath answers, because that is the file about to be written.
    if (!overwrite && QFileInfo::exists(target))
        return false;
    HSModelFile::Contents contents;
    contents.databaseName = QStringLiteral("Model");
    // The file carries a single picture, outline and view name, taken from the first model. An
    // empty list is still written, without them.
    if (!m_models.empty()) {
        HSModel &first = *m_models.front();
        contents.viewName = first.GetName();
        contents.width = first.GetImage()->GetWidth();
        contents.height = first.GetImage()->GetHeight();
        contents.pixels = first.GetImage()->packedPixels();
        contents.outline = first.data().paths;
    }
    for (const auto &m : m_models)
        contents.models.push_back(m->data());
    return writeWholeFile(target, HSModelFile::encode(contents));
}

bool HSLocator::SaveModelDatabase(const char *path, bool overwrite)
{
    return path && SaveModelDatabase(QFile::decodeName(path), overwrite);
}

bool HSLocator::LoadModelDatabase(const QString &path)
{
    HSModelFile::Contents contents;
    if (path.isEmpty() || !HSModelFile::read(path, contents))
        return false;
    // The new list is built aside, so the current models stay in place until the new ones are
    // complete.
    std::vector<std::unique_ptr<HSModel>> models;
    for (size_t i = 0; i < contents.models.size(); ++i) {
        // The name must be read here, before the same entry is moved from below.
        auto model = std::make_unique<HSModel>(this, contents.models[i].name);
        // Counterpart of saving: the one stored picture goes to the first model, and the others
        // get a size of 0 by 0 and no pixels.
        if (i == 0)
            model->setData(std::move(contents.models[i]), contents.width, contents.height, std::move(contents.pixels));
        else
            model->setData(std::move(contents.models[i]), 0, 0, {});
        models.push_back(std::move(model));
    }
    m_models = std::move(models);
    return true;
}

bool HSLocator::LoadModelDatabase(const char *path)
{
    return path && LoadModelDatabase(QFile::decodeName(path));
}

float HSLocator::Execute()
{
    QElapsedTimer timer;
    timer.start();
    search();
    // Copied index for index, also when nothing was found, so that poses of an earlier run do not
    // survive.
    std::vector<HSScene::Pose> poses;
    for (const Instance &i : m_instances)
        poses.push_back(i.pose);
    m_poses.setPoses(std::move(poses));
    publish();
    return float(timer.nsecsElapsed() / 1e6);
}

void HSLocator::publish()
{
    HSDatabase *database = HSDatabase::fromHandle(m_database);
    // Without a database there is nowhere to publish, but the results remain readable through the
    // getters.
    if (!database)
        return;
    if (m_outputModelEnabled) {
        HSView *view = database->AddView(m_outputModelView);
        for (const auto &m : m_models)
            view->AddScene(m->GetName())->setEdgePaths(m->data().paths);
    }
    if (m_outputInstanceSceneEnabled) {
        database->AddView(m_outputInstanceSceneView)->AddScene(m_outputInstanceScene)->setPoses(m_poses.poses());
    }
}

void HSLocator::search()
{
    HSSearch::Settings s;
    // Taken before any other work and shared by all models, so time measured from it covers the
    // whole run and not one model.
    s.start = HSSearch::Clock::now();
    // Cleared ahead of the early return below, so a run without a picture or models reports zero
    // instances instead of old ones.
    m_instances.clear();
    HSImage *input = inputImage();
    if (!input || !input->GetRawImagePointer() || input->GetWidth() <= 0 || input->GetHeight() <= 0
        || m_models.empty())
        return;
    // Wraps the image's own pixels without copying them, so they must stay alive and unchanged
    // during the search. The line length is passed because rows may be padded. The cast is needed
    // since cv::Mat takes a non-const pointer; nothing in this function writes through it.
    const cv::Mat picture(input->GetHeight(), input->GetWidth(), CV_8U,
                          const_cast<unsigned char *>(input->GetRawImagePointer()), size_t(input->GetBytesPerLine()));

    s.entireImage = m_toolUseEntireImage;
    s.toolX = m_toolPositionX;
    s.toolY = m_toolPositionY;
    s.toolWidth = std::abs(m_toolWidth);
    s.toolHeight = std::abs(m_toolHeight);
    s.toolRotation = m_toolRotation;
    s.fixedRotation = m_nominalRotationEnabled;
    // Limits given in the wrong order are swapped: 30 and -30 search from -30 to 30. A nominal
    // rotation collapses the range to one angle.
    s.minimumRotation = s.fixedRotation ? m_nominalRotation : std::min(m_minimumRotation, m_maximumRotation);
    s.maximumRotation = s.fixedRotation ? m_nominalRotation : std::max(m_minimumRotation, m_maximumRotation);
    s.fixedScale = m_nominalScaleFactorEnabled;
    // Scales are forced into 0.05 to 20, which rules out zero and negative ones: limits of 2 and 0
    // become 0.05 to 2.
    const double lowScale = std::clamp(std::min(m_minimumScaleFactor, m_maximumScaleFactor), 0.05, 20.0);
    const double highScale = std::clamp(std::max(m_minimumScaleFactor, m_maximumScaleFactor), 0.05, 20.0);
    s.minimumScale = s.fixedScale ? std::clamp(m_nominalScaleFactor, 0.05, 20.0) : lowScale;
    s.maximumScale = s.fixedScale ? s.minimumScale : highScale;
    // A range of a single value counts as fixed even without the flag, as with the default limits
    // of 1 and 1. This has to follow the lines that compute the limits.
    s.fixedScale = s.fixedScale || s.minimumScale == s.maximumScale;
    s.fixedRotation = s.fixedRotation || s.minimumRotation == s.maximumRotation;
    s.polarity = m_contrastPolarity;
    // From percent to a fraction: 50 becomes 0.5 and 130 becomes 1.
    s.minimumQuality = std::clamp(m_minimumModelPercentage / 100, 0.0, 1.0);
    s.tolerance = m_useDefaultConformityTolerance ? 1.5 : m_conformityTolerance;
    s.positioningLevel = m_positioningLevel;
    s.recognitionLevel = m_recognitionLevel;
    s.timeoutEnabled = m_timeoutEnabled;
    s.timeoutMs = m_timeout;

    HSSearch search(picture);
    for (size_t m = 0; m < m_models.size(); ++m) {
        const HSModel::Data &data = m_models[m]->data();
        // The empty test comes first because levels[0] is read right after it, and again further
        // down.
        if (data.levels.empty() || int(data.levels[0].size()) < m_minimumRequiredFeatures)
            continue;
        std::vector<HSSearch::Result> found = search.find(data, s);
        // The thinning below keeps the first result at each place, so the best must come first.
        std::stable_sort(found.begin(), found.end(),
                         [](const HSSearch::Result &a, const HSSearch::Result &b) { return a.quality > b.quality; });
        // One instance per place: the same pose reached from two candidates,
        // or, with disambiguation, instances closer than half the model.
        const double side = m_modelDisambiguationEnabled ? HSModel::smallerSide(data.levels[0]) : 0;
        // Starts empty for each model, so results compete only within their own model and two
        // models may both report the same spot.
        std::vector<HSSearch::Result> kept;
        for (const HSSearch::Result &r : found) {
            // With a smaller side of 60 and a scale of 1.5, results nearer than 45 pixels merge.
            // With disambiguation off, side is 0 and only those within 2 pixels do.
            const double apart = std::max(2.0, side * r.scale / 2);
            // Only the distance counts: two results at one spot merge even if their rotations
            // differ.
            const bool same = std::any_of(kept.begin(), kept.end(), [&](const HSSearch::Result &k) {
                return std::hypot(k.x - r.x, k.y - r.y) < apart;
            });
            if (!same)
                kept.push_back(r);
        }
        for (const HSSearch::Result &r : kept) {
            Instance i{int(m), {r.x, r.y, r.rotation, r.scale, r.quality}, {}};
            // Scales and turns each offset, then adds the instance's position. At 90 degrees in
            // total and scale 2, a is 0 and b is 2, so the offset (10, 0) lands at (x, y - 20),
            // above the instance, since picture rows count downwards.
            const double t = (r.rotation + data.originRotation) * M_PI / 180;
            const double a = r.scale * std::cos(t), b = r.scale * std::sin(t);
            for (const HSModel::ReferencePoint &p : data.referencePoints)
                i.referencePoints.push_back({a * p.dx + b * p.dy + r.x, -b * p.dx + a * p.dy + r.y});
            m_instances.push_back(std::move(i));
        }
    }
    // Merges the models' results into one ranking; equal qualities keep the model order. It must
    // precede the cut, which drops the tail.
    std::stable_sort(m_instances.begin(), m_instances.end(),
                     [](const Instance &a, const Instance &b) { return a.pose.quality > b.pose.quality; });
    // The limit is for all models together: with a limit of 3 and two models finding two each, the
    // weakest of the four goes.
    if (m_maximumInstanceCountEnabled && int(m_instances.size()) > m_maximumInstanceCount)
        m_instances.resize(size_t(m_maximumInstanceCount));
}

const HSLocator::Instance *HSLocator::instance(int index) const
{
    // The pointer is good only until the next search rebuilds the list.
    return index >= 0 && index < int(m_instances.size()) ? &m_instances[size_t(index)] : nullptr;
}

double HSLocator::GetInstanceTranslationX(int index) const
{
    return m_poses.GetInstanceTranslationX(index);
}

double HSLocator::GetInstanceTranslationY(int index) const
{
    return m_poses.GetInstanceTranslationY(index);
}

double HSLocator::GetInstanceRotation(int index) const
{
    return m_poses.GetInstanceRotation(index);
}

double HSLocator::GetInstanceScaleFactor(int index) const
{
    return m_poses.GetInstanceScaleFactor(index);
}

double HSLocator::GetInstanceMatchQuality(int index) const
{
    return m_poses.GetInstanceMatchQuality(index);
}

int HSLocator::GetInstanceModelIndex(int index) const
{
    const Instance *i = instance(index);
    // 0 is also the index of the first model, so test the index against GetInstanceCount first.
    return i ? i->model : 0;
}

int HSLocator::GetInstanceReferencePointCount(int index) const
{
    const Instance *i = instance(index);
    return i ? int(i->referencePoints.size()) : 0;
}

double HSLocator::GetInstanceReferencePointPositionX(int index, int point) const
{
    const Instance *i = instance(index);
    // The dx field holds a finished picture coordinate here, not an offset. A wrong instance or
    // point answers 0.
    return i && point >= 0 && point < int(i->referencePoints.size()) ? i->referencePoints[size_t(point)].dx : 0;
}

double HSLocator::GetInstanceReferencePointPositionY(int index, int point) const
{
    const Instance *i = instance(index);
    return i && point >= 0 && point < int(i->referencePoints.size()) ? i->referencePoints[size_t(point)].dy : 0;
}
