#pragma once

#include <QString>

#include <vector>

// A grey picture of the kit. Its pixels are either the caller's (a raw
// pointer with the row stride, never copied nor freed) or its own (after
// Render, or a picture the kit loaded or copied; rows 4-byte aligned, so a
// QImage over them reads right with or without the stride). Shapes are drawn
// by Render.
class HSImage
{
public:
    explicit HSImage(bool inert = false);
    HSImage(const HSImage &) = delete;
    HSImage &operator=(const HSImage &) = delete;

    void SetWidth(int width);
    void SetHeight(int height);
    void SetSize(int width, int height);
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    // The pixels stay the caller's; rows lie bytesPerLine apart (0: the width).
    void SetRawImagePointer(const void *pixels, int bytesPerLine = 0);
    const unsigned char *GetRawImagePointer() const { return m_pixels; }
    int GetBytesPerLine() const { return m_bytesPerLine; }

    void ResetShapes();
    void SetBackgroundColor(int value);
    void AddCircleShape(double cx, double cy, double radius, int value);
    void AddRectangleShape(double x1, double y1, double x2, double y2, int value);
    // Draws the background and the filled shapes, anti-aliased, into pixels
    // of its own (pictures up to 16384 px a side).
    void Render();
    // PNG; false for an empty picture or a failed write.
    bool Save(const QString &path) const;
    bool Save(const char *path) const;

    // Kit side: packed rows become the image's own pixels (rows 4-byte aligned).
    void AdoptPixels(int width, int height, std::vector<unsigned char> pixels);
    // The pixels row after row without padding (empty without pixels).
    std::vector<unsigned char> packedPixels() const;
    bool isInert() const { return m_inert; }

private:
    struct Shape
    {
        bool circle;
        double a, b, c, d;
        int value;
    };

    void resize(int width, int height);

    bool m_inert;
    int m_width = 0;
    int m_height = 0;
    const unsigned char *m_pixels = nullptr;
    int m_bytesPerLine = 0;
    std::vector<unsigned char> m_own;
    std::vector<Shape> m_shapes;
    int m_background = 0;
};
