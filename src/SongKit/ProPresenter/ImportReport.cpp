/*
 * Turns the collected results of an import into counts, filtered document lists and a Korean
 * summary text. The lists are filtered afresh from documents on each call, so they follow changes
 * to it. summary starts with the totals and adds failures, fonts, media and skipped documents only
 * where there are some.
 */
#include "ImportReport.h"

#include <QStringList>

#include <algorithm>

namespace vesperon {

namespace {

// These limit what is listed, not what is counted: with 12 failures the heading says 12 and five
// lines follow.
constexpr qsizetype listedFailures = 5;
constexpr qsizetype listedFonts = 5;

// Plain string order by Unicode scalar, not by locale and not by UTF-16 unit.
bool scalarLess(const QString& a, const QString& b)
{
    // The orders differ beyond U+FFFF: U+1F600 starts with the unit D83D and would sort before
    // U+FF21 by units, but comes after it here.
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    return std::lexicographical_compare(left.cbegin(), left.cend(), right.cbegin(), right.cend());
}

QList<ImportReport::DocumentSummary> documentsWhere(const QList<ImportReport::DocumentSummary>& documents,
                                                    bool (*keep)(const ImportReport::DocumentSummary&))
{
    // Keeps the documents' order. keep is a plain function pointer, so the lambdas passed in
    // cannot capture anything.
    QList<ImportReport::DocumentSummary> result;
    for (const auto& document : documents)
        if (keep(document))
            result.append(document);
    return result;
}

} // namespace

int ImportReport::slideCount() const
{
    int total = 0;
    for (const DocumentSummary& document : documents)
        total += document.slideCount;
    return total;
}

QList<ImportReport::DocumentSummary> ImportReport::importableDocuments() const
{
    return documentsWhere(documents, [](const DocumentSummary& d) { return d.textElementCount > 0; });
}

QList<ImportReport::DocumentSummary> ImportReport::imageOnlyDocuments() const
{
    return documentsWhere(documents, [](const DocumentSummary& d) { return d.isImageOnly(); });
}

QList<ImportReport::DocumentSummary> ImportReport::emptyDocuments() const
{
    return documentsWhere(documents, [](const DocumentSummary& d) { return d.isEmpty(); });
}

QString ImportReport::summary() const
{
    QStringList lines;
    lines << QStringLiteral("문서 %1개, 슬라이드 %2개를 읽었습니다.").arg(documents.size()).arg(slideCount());
    if (!failures.isEmpty()) {
        lines << QStringLiteral("열지 못한 파일 %1개:").arg(failures.size());
        // Names and reasons are joined with + and not arg(), so a "%1" inside a file name stays as
        // it is.
        for (qsizetype i = 0; i < std::min(failures.size(), listedFailures); ++i)
            lines << QStringLiteral("  \u00B7 ") + failures[i].fileName + QStringLiteral(" \u2014 ") +
                         failures[i].reason;
    }
    if (!missingFonts.isEmpty()) {
        QStringList fonts = missingFonts.values();
        // Sorting before the cut makes the five names shown the same for the same fonts, whatever
        // order values() gives.
        std::sort(fonts.begin(), fonts.end(), scalarLess);
        lines << QStringLiteral("설치되지 않은 폰트 %1개: ").arg(missingFonts.size()) +
                     fonts.mid(0, listedFonts).join(QStringLiteral(", "));
    }
    if (!missingMedia.isEmpty())
        lines
            << QStringLiteral("연결이 끊긴 배경 미디어 %1개 — 배경은 앱에서 새로 지정합니다.").arg(missingMedia.size());
    // Counts documents without a text element: 10 read and 7 importable leave 3. The two figures
    // in brackets come from their own tests, not from this difference.
    const qsizetype skipped = documents.size() - importableDocuments().size();
    if (skipped >= 1)
        lines << QStringLiteral("가사가 없어 건너뛴 문서 %1개 (이미지로만 구성 %2개, 빈 문서 %3개).")
                     .arg(skipped)
                     .arg(imageOnlyDocuments().size())
                     .arg(emptyDocuments().size());
    return lines.join(QLatin1Char('\n'));
}

} // namespace vesperon
