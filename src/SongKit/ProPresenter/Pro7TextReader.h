#pragma once

#include <SongKit/Model/TextElement.h>
#include <SongKit/Text/StyledRun.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace vesperon {

class AttributedString;

// Reads the RTF of ProPresenter 7 text boxes and slide notes for one import.
// A song repeats one font table and one font on every slide, so what the
// reading learns about them is kept from one text box to the next: the
// repaired-RTF buffer, the names of the last font table seen and whether the
// last font asked about is installed; the last table's names are also kept
// for the next import on the same thread, as a library's songs share one. The
// answers are the same as reading each text box on its own. Lives for one
// import; one thread.
class Pro7TextReader {
public:
    // What the RTF reader makes of a text: its runs and outline.
    struct Text {
        QList<StyledRun> runs;
        std::optional<TextElement::Stroke> stroke;
    };

    // The runs and outline of a text box's RTF; none when the reader refuses it.
    std::optional<Text> text(QByteArrayView rtf);
    // The plain text of slide notes' RTF, trimmed; empty when the reader refuses it.
    QString notes(QByteArrayView rtf);

    // RTF as the RTF reader wants it: raw non-ASCII UTF-8 rewritten as
    // \uc0\uN escapes. The bytes themselves when they need no repair (pure
    // ASCII) or cannot have it (not valid UTF-8), else the copy made in `repaired`.
    static QByteArrayView repaired(QByteArrayView rtf, QByteArray& repaired);

private:
    // Learns the names of the RTF's font table, unless it is the last one
    // seen; false when the RTF has no font table.
    bool learnTable(QByteArrayView rtf);
    // The table's distinct names, in its order, become the ones known.
    void takeNames(const QStringList& names);
    // The font the RTF declares for its first text, as RTFCodec::primaryFontNameRtf
    // answers it; after learnTable() of the same RTF.
    std::optional<QString> declaredPrimaryFont(QByteArrayView rtf);
    bool isInstalled(const QString& font);
    // Where the reader put an installed font in place of one the RTF names
    // but this machine lacks: (the font the runs carry, the declared name).
    std::optional<std::pair<QString, QString>> restoring(QByteArrayView rtf, const AttributedString& text);

    enum class TableNames { none, one, several };

    QByteArray m_repaired;
    // The last RTF's bytes up to the brace that closes its font table, and the
    // table's names; empty when the last RTF had no closed table.
    QByteArray m_tablePrefix;
    TableNames m_tableNames = TableNames::none;
    // The first name, and every distinct name in the table's order.
    QString m_tableName;
    QStringList m_tableNameList;
    // The last font asked about and the answer.
    std::optional<std::pair<QString, bool>> m_installed;
};

} // namespace vesperon
