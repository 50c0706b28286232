#pragma once

// Decks a test makes itself: PDFs drawn with QPdfWriter or written by hand,
// and stand-ins for LibreOffice written as small shell scripts, with ways to
// tell that every process they started is gone.

#include <Platform/Processes/PeerProcess.h>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSizeF>
#include <QString>
#include <QThread>

namespace vesperon::test {

// A PDF of `pages` pages of `widthPoints` × `heightPoints`, each filled with
// its own colour so that a page drawn blank or out of order shows.
inline bool writePDF(const QString& path, int pages, double widthPoints = 612, double heightPoints = 792)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(widthPoints, heightPoints), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        painter.fillRect(QRectF(0, 0, widthPoints, heightPoints), QColor::fromHsv((page * 97) % 360, 200, 220));
    }
    return painter.end();
}

// The bytes of a PDF whose objects are given in order, numbered from 1; the
// first must be the catalogue.
inline QByteArray pdfOfObjects(const QList<QByteArray>& objects)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (const QByteArray& body : objects) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : std::as_const(offsets))
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A PDF written out by hand, one empty page per size given (in points), for
// page sizes and counts that no well-behaved writer would make.
inline bool writeBarePDF(const QString& path, const QList<QSizeF>& pagePoints)
{
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    QByteArray kids;
    for (qsizetype i = 0; i < pagePoints.size(); ++i)
        kids += QByteArray::number(i + 3) + " 0 R ";
    objects.append("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pagePoints.size()) + " >>");
    for (const QSizeF& page : pagePoints)
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(page.width()) + ' ' +
                       QByteArray::number(page.height()) + "] >>");
    return writeBytes(path, pdfOfObjects(objects));
}

// A small PDF that is costly to draw: one 720 × 405 pt slide whose content
// stream, Flate-compressed to a few tens of kilobytes, inflates to
// `inflatedBytes` of separate line strokes ("x y m x y l S") across the page.
// Drawing it takes the PDF engine about a millisecond a stroke and a few
// hundred megabytes; 20 MB of strokes take more than a quarter of an hour.
inline bool writeStrokeFloodPDF(const QString& path, qsizetype inflatedBytes = 20'000'000)
{
    QByteArray strokes;
    strokes.reserve(inflatedBytes + 64);
    // A pattern that repeats every 997 strokes: varied enough to cross the
    // whole page, regular enough to compress a thousandfold.
    for (int i = 0; strokes.size() < inflatedBytes; ++i) {
        const int j = i % 997;
        strokes += QByteArray::number(j * 37 % 720) + ' ' + QByteArray::number(j * 11 % 405) + " m " +
                   QByteArray::number((j * 53 + 100) % 720) + ' ' + QByteArray::number((j * 29 + 50) % 405) + " l S\n";
    }
    // qCompress gives a zlib stream, which is what FlateDecode reads, behind
    // four bytes of its own that give the inflated size.
    const QByteArray flate = qCompress(strokes, 9).mid(4);
    return writeBytes(path,
                      pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 720 405] /Contents 4 0 R >>",
                                    "<< /Length " + QByteArray::number(flate.size()) +
                                        " /Filter /FlateDecode >>\nstream\n" + flate + "\nendstream"}));
}

// An executable shell script at `path` with `body` after its first line.
inline bool writeScript(const QString& path, const QByteArray& body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write("#!/bin/sh\n" + body);
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A stand-in for the converter that copies `pdf` into the folder given after
// "--outdir", named after the deck as LibreOffice names it, after `delaySeconds`.
inline bool writeCopyingConverter(const QString& path, const QString& pdf, double delaySeconds = 0)
{
    return writeScript(path, QByteArrayLiteral("out=\nwhile [ $# -gt 0 ]; do\n"
                                               "  if [ \"$1\" = --outdir ]; then out=$2; shift; fi\n"
                                               "  deck=$1; shift\ndone\n") +
                                 "sleep " + QByteArray::number(delaySeconds) + "\n" +
                                 "base=$(basename \"$deck\")\ncp '" + pdf.toUtf8() + "' \"$out/${base%.*}.pdf\"\n");
}

// Whether no process of that id is left, a zombie nobody reaped counting as
// gone; waits up to two seconds for a kill to land.
inline bool processGone(qint64 pid)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 2000) {
        if (PeerProcess::hasEnded(pid))
            return true;
        QThread::msleep(20);
    }
    return false;
}

// This process's children that run the PDF drawing program
// (vesperon-pdf-pages) and have not ended.
inline QList<qint64> pdfDrawingChildren()
{
    const auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QList<qint64> found;
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isProcess = false;
        const qint64 pid = entry.toLongLong(&isProcess);
        if (!isProcess)
            continue;
        const QByteArray stat = read(QStringLiteral("/proc/%1/stat").arg(pid));
        // "pid (name) state ppid …", the name possibly holding spaces and ')'.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2 || fields[1] != self || fields[0] == "Z")
            continue;
        if (read(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0').first().endsWith("/vesperon-pdf-pages"))
            found.append(pid);
    }
    return found;
}

// The number written in a file, or 0.
inline qint64 pidFrom(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toLongLong();
}

} // namespace vesperon::test
