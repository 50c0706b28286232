#pragma once

// Decks a test makes itself: PDFs drawn with QPdfWriter, and stand-ins for
// LibreOffice written as small shell scripts, with a way to tell that every
// process they started is gone.

#include <Platform/Processes/PeerProcess.h>

#include <QColor>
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

// A PDF written out by hand, one empty page per size given (in points), for
// page sizes and counts that no well-behaved writer would make.
inline bool writeBarePDF(const QString& path, const QList<QSizeF>& pagePoints)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    const auto object = [&](const QByteArray& body) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    QByteArray kids;
    for (qsizetype i = 0; i < pagePoints.size(); ++i)
        kids += QByteArray::number(i + 3) + " 0 R ";
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pagePoints.size()) + " >>");
    for (const QSizeF& page : pagePoints)
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(page.width()) + ' ' +
               QByteArray::number(page.height()) + "] >>");
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : std::as_const(offsets))
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(pdf) == pdf.size();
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

// The number written in a file, or 0.
inline qint64 pidFrom(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toLongLong();
}

} // namespace vesperon::test
