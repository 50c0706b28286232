#pragma once

// Files a test makes in its temporary folder and reads back.

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QString>

namespace vesperon::test {

// Writes the bytes to the path, making missing parent folders; false when any
// step fails, so that a test can QVERIFY it.
[[nodiscard]] bool writeFile(const QString& path, const QByteArray& bytes = QByteArray("x"));
// The bytes of a file; empty when it cannot be read.
QByteArray readFile(const QString& path);
// Sets a file's modification time; false when it cannot.
[[nodiscard]] bool setModified(const QString& path, const QDateTime& time);

// An opaque picture of one colour.
QImage solidImage(int width, int height, const QColor& color);
// Saves a picture, making missing parent folders; the format from the name unless given.
[[nodiscard]] bool writeImage(const QString& path, const QImage& image, const char* format = nullptr);

// Whether two colours agree within `tolerance` in each channel, alpha included:
// pictures are judged with tolerance, never pixel-exact.
bool near(const QColor& a, const QColor& b, int tolerance);
// "rgba(r, g, b, a)", for failure messages.
QString describe(const QColor& color);

} // namespace vesperon::test
