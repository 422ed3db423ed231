#pragma once

// The camera scene of the simulated machine: marks on the table in machine
// millimetres and up to four cameras that look at it from the motors carrying
// them. A camera centred on the machine point (cx, cy) shows the machine point
// (X, Y) at the pixel (w / 2 + s (X - cx), h / 2 - s (Y - cy)) (s its pixels
// per mm; pixel centres at whole coordinates), turned and mirrored as the
// camera is mounted. Marks are drawn anti-aliased at sub-pixel positions in
// the order added, the table's grain over them, then the picture is blurred
// and given noise. Thread-safe.

#include <QByteArray>
#include <QImage>
#include <QMutex>
#include <QPointF>
#include <QString>
#include <QVector>
#include <array>
#include <functional>

// One mark of the scene. Positions in machine mm, angles in degrees counter-
// clockwise from the machine's +X axis, grey levels 0 to 255.
struct CardSimSceneMark
{
    enum Kind {
        Circle,    // filled disc of `diameter` centred on (x, y)
        Ring,      // disc of `diameter` with a hole of `innerDiameter`
        Cross,     // two bars of `length` and `width` crossing at (x, y), the first along `angle`
        Corner,    // an L: two arms of `length` and `width` from the outer corner (x, y), along `angle` and angle + 90
        Rectangle, // `width` along `angle`, `height` across it, centred on (x, y)
        Edge,      // a straight edge through (x, y) along `angle`: the mark's grey left of it, the background right
    };
    Kind kind = Circle;
    double x = 0.0;
    double y = 0.0;
    double diameter = 1.0;
    double innerDiameter = 0.5;
    double length = 1.5;
    double width = 0.2;
    double height = 0.2;
    double angle = 0.0;
    int grey = 230;

    static CardSimSceneMark circle(double x, double y, double diameter, int grey = 230);
    static CardSimSceneMark ring(double x, double y, double diameter, double innerDiameter, int grey = 230);
    static CardSimSceneMark cross(double x, double y, double length, double width, double angle = 0.0,
                                  int grey = 230);
    static CardSimSceneMark corner(double x, double y, double length, double width, double angle = 0.0,
                                   int grey = 230);
    static CardSimSceneMark rectangle(double x, double y, double width, double height, double angle = 0.0,
                                      int grey = 230);
    static CardSimSceneMark edge(double x, double y, double angle, int grey = 230);
};

// One camera of the scene.
struct CardSimSceneCamera
{
    int width = 1280; // picture size, 1 to 16384
    int height = 960;
    double pixelsPerMM = 200.0;
    // The camera centre's true offset from the stage reference (the galvo
    // field centre), mm: it looks at the carrying motors' position plus this.
    double offsetX = 0.0;
    double offsetY = 0.0;
    int xMotor = 1; // 1, or 8 for a camera on an axis of its own
    int yMotor = 2; // 2, or 4 for platform 2
    // Mounting: turned by `turn` degrees counter-clockwise (the scene then
    // shows turned clockwise), then mirrored about the picture centre.
    double turn = 0.0;
    bool flipX = false; // left-right
    bool flipY = false; // top-bottom
    double blur = 0.0;  // sigma of a Gaussian blur, pixels (0: none)
    double noise = 0.0; // sigma of Gaussian noise, grey levels (0: none)
    quint32 seed = 1;   // picture n's noise comes from the seed and n
    // Focus: with a focus motor (1 to 12; 0 none) the picture is sharp while
    // that motor stands at sharpHeight (mm) and blurred by a further sigma of
    // focusBlur pixels per mm away from it, added to `blur` in quadrature.
    int focusMotor = 0;
    double sharpHeight = 0.0;
    double focusBlur = 0.0;

    // The sigma of the picture's blur with the focus motor at z mm.
    double blurAt(double z) const;
};

// The grain of the table's surface: every cell of `size` mm (a grid fixed on
// the table) is lighter or darker by a grey offset drawn from a normal
// distribution of `sigma` grey levels, the same at every look. It lies under
// the camera's focus, so a camera out of focus blurs it away, unlike the noise.
struct CardSimSceneGrain
{
    double sigma = 0.0; // grey levels, 0 to 64 (0: a smooth table)
    double size = 0.01; // mm, 1e-4 to 1e5
};

// The platform's positioning error: the stage really stands at the position
// its motors report plus an error that depends on that position (mm). The
// affine form a scene file gives ("stageError"); any other map is set in
// process as a function.
struct CardSimStageError
{
    double x0 = 0.0;
    double xPerX = 0.0; // mm of X error per mm of reported X
    double xPerY = 0.0;
    double y0 = 0.0;
    double yPerX = 0.0;
    double yPerY = 0.0;

    QPointF at(const QPointF &reported) const;
};

// A stroke the laser burned into the work: a path in machine mm, drawn
// `width` wide with round ends and joins in the grey `grey`.
struct CardSimSceneStroke
{
    QVector<QPointF> points;
    double width = 0.05;
    int grey = 10;
};

class CardSimScene
{
public:
    static constexpr int cameraCount = 4;
    static constexpr int maxMarks = 100000;
    static constexpr int maxSide = 16384;
    static constexpr int defaultBackground = 40;

    // Empty when the mark or camera is usable, else why not.
    static QString check(const CardSimSceneMark &mark);
    static QString check(const CardSimSceneCamera &camera);

    // False (and nothing changes) for a mark that check() refuses or past
    // maxMarks marks.
    bool addMark(const CardSimSceneMark &mark);
    // Removes every mark and sets the background back; the cameras stay.
    void clear();
    QVector<CardSimSceneMark> marks() const;
    void setBackground(int grey); // kept within 0..255
    int background() const;

    // Cameras 0 to 3. False (nothing changes) for another index or a camera
    // that check() refuses.
    bool setCamera(int index, const CardSimSceneCamera &camera, QString *error = nullptr);
    void removeCamera(int index);
    bool hasCamera(int index) const;
    CardSimSceneCamera camera(int index) const; // the defaults when absent

    // The table's grain (none at first); false (nothing changes) for one
    // that check() refuses. clear() and load() (without "grain") smooth it.
    static QString check(const CardSimSceneGrain &grain);
    bool setGrain(const CardSimSceneGrain &grain, QString *error = nullptr);
    CardSimSceneGrain grain() const;

    // Counts every change of marks, background, grain or cameras.
    quint64 version() const;

    // Replaces background, marks and cameras by those of a JSON scene
    // (tools/cardsim.md); false with the reason, and nothing changes, when
    // it does not read.
    bool load(const QByteArray &json, QString *error = nullptr);
    bool loadFile(const QString &path, QString *error = nullptr);

    // Camera index's picture (8-bit grey) when its centre looks at the
    // machine point `centre` (mm), as picture number `frame`; null when the
    // camera is absent.
    QImage render(int index, const QPointF &centre, quint64 frame) const;
    // The same with the camera's focus motor at focusHeight mm.
    QImage render(int index, const QPointF &centre, double focusHeight, quint64 frame) const;

    // The stage error the cameras see: a camera whose carrying motors report
    // the machine point p looks from p + error(p) (its offset added), so a
    // mark appears displaced by -error(p). None at first; load() replaces it
    // by the file's (none when absent); clear() keeps it.
    using StageErrorMap = std::function<QPointF(const QPointF &reported)>;
    // Empty when the affine error is usable, else why not.
    static QString check(const CardSimStageError &error);
    // False (nothing changes) for an error that check() refuses.
    bool setStageError(const CardSimStageError &error, QString *why = nullptr);
    void setStageError(const StageErrorMap &map); // an empty function: no error
    // The error at a reported position; (0, 0) without one, or where the map
    // gives no finite error within 1000 mm.
    QPointF stageError(const QPointF &reported) const;
    // --- burned marks ---
    // What the galvo marks stays in the scene as dark strokes, drawn over the
    // marks. A galvo position p (the galvo lines' units) lies at the field
    // point distortion(p × galvoFactor) in mm from the field centre, and the
    // field centre at the stage position of the moment. Thread-safe (the
    // distortion runs outside the lock); clear() and load() keep the strokes,
    // clearBurnedMarks() removes them.
    static constexpr int maxBurnedStrokes = 200000;
    using GalvoDistortion = std::function<QPointF(const QPointF &fieldMM)>;
    void setGalvoFactor(double mmPerUnit); // 1 at first; kept unless finite and above 0
    double galvoFactor() const;
    void setGalvoDistortion(const GalvoDistortion &distortion); // empty: identity
    void setBurnWidth(double mm);                               // 0.05 at first; kept unless finite and above 0
    double burnWidth() const;
    void setBurnGrey(int grey);                                 // 10 at first; kept within 0..255
    // A laser-on move of the galvo from `from` to `to` (galvo units) while
    // the stage stood at `stage` (mm): straight, or with `sweepDegrees`
    // (counter-clockwise positive, 360 at most) about `centre`. False when a
    // value is not finite or maxBurnedStrokes are burned already.
    bool burnLine(const QPointF &stage, const QPointF &from, const QPointF &to);
    bool burnArc(const QPointF &stage, const QPointF &from, const QPointF &centre, double sweepDegrees);
    QVector<CardSimSceneStroke> burnedMarks() const;
    void clearBurnedMarks();

private:
    // Appends the stroke through galvo positions (the lines' units) with the
    // stage at `stage`, mapped to machine mm.
    bool addStroke(const QPointF &stage, const QVector<QPointF> &galvoPoints);

    mutable QMutex m_mutex;
    QVector<CardSimSceneMark> m_marks;
    int m_background = defaultBackground;
    CardSimSceneGrain m_grain;
    std::array<bool, cameraCount> m_present{};
    std::array<CardSimSceneCamera, cameraCount> m_cameras{};
    quint64 m_version = 0;
    StageErrorMap m_stageError;
    // Burned marks.
    QVector<CardSimSceneStroke> m_burned;
    double m_galvoFactor = 1.0;
    GalvoDistortion m_galvoDistortion;
    double m_burnWidth = 0.05;
    int m_burnGrey = 10;
};
