#pragma once

#include <QImage>
#include <QSize>
#include <QVideoFrameFormat>

#include <functional>

class QVideoFrame;

namespace vesperon {

// Turns decoded video frames into pictures on the CPU, reading the frame's
// planes where the decoder left them.
//
// Why not QVideoFrame::toImage(): in Qt 6.4 it converts through OpenGL (a QRhi
// of its own per thread) whenever the platform offers OpenGL at all, and on a
// machine without a GPU that OpenGL is Mesa's llvmpipe: every frame of a
// looping 1080p background was uploaded, drawn and read back by llvmpipe's
// threads, which cost more than decoding it. Converted here, the same frame
// costs one pass over its bytes, into memory the caller may hand back for the
// next frame.
//
// Colours: Y'CbCr frames use the matrix the frame names (BT.601, BT.709,
// BT.2020; Adobe RGB as full-range BT.601, as JPEG has it) and its range
// (limited unless it says full). A frame that names no matrix is taken as
// BT.709 when it is taller than standard definition and BT.601 otherwise,
// which is what decoders assume of such streams. Chroma is taken from the
// nearest sample. Frames stored bottom to top come out upright.
//
// Pure functions; any thread. The frame is mapped for reading and unmapped
// again; other holders of the same frame may map it meanwhile.
namespace VideoFrameConversion {

// Whether toImage() converts frames of that format itself (the others go to Qt).
bool supports(QVideoFrameFormat::PixelFormat format);

// The picture format frames of that format come out in: RGB32 (alpha 255)
// for formats without alpha, premultiplied ARGB32 for those with.
QImage::Format pictureFormat(QVideoFrameFormat::PixelFormat format);

// Hands out the memory for one picture of that pixel size and format, every
// pixel of which is then written; a null image makes the conversion fail.
using Allocate = std::function<QImage(const QSize& pixels, QImage::Format format)>;

// The frame as a picture. Formats that supports() refuses go to
// QVideoFrame::toImage() (which may use OpenGL). Null for an invalid frame, one
// that cannot be mapped, or when `allocate` gives no memory. Without
// `allocate`, every picture is new memory.
QImage toImage(const QVideoFrame& frame, const Allocate& allocate = {});

} // namespace VideoFrameConversion
} // namespace vesperon
