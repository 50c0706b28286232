#pragma once

#include <QFont>
#include <QString>

#include <memory>

class QTextLayout;

namespace vesperon {

// A stage widget's text as the stage display breaks it: one font, the lines
// broken between words at a width (or only at the text's own line breaks for
// a one-line text), every line's leading included. A text far longer than a
// cell can show costs what is asked for: lines are laid out only as far down
// as a height limit, the text handed to Qt in growing pieces as the slides'
// text is (TextReach), and a piece, once shaped, serves every later width.
// Lines above the limit are exactly those of the whole text.
//
// Built and used on one thread at a time; any thread.
class StageTextLayout {
public:
    // `text`: its line feeds break lines.
    StageTextLayout(const QString& text, const QFont& font, bool oneLine);
    ~StageTextLayout();
    StageTextLayout(const StageTextLayout&) = delete;
    StageTextLayout& operator=(const StageTextLayout&) = delete;

    struct Lines {
        // From the top of the first line to the bottom of the last laid out.
        double height = 0;
        // The widest line's natural width.
        double widest = 0;
        // Every line of the text is laid out.
        bool complete = true;
        // How many characters from the text's start the lines laid out hold.
        qsizetype length = 0;
    };
    // The lines at `width` (in the font's pixels), as far down as the first
    // line whose bottom lies below `heightLimit` (infinite: every line).
    Lines lines(double width, double heightLimit);

    // Characters handed to Qt's line breaker by the stage's layouts in this
    // process so far (a piece laid out again counts again). Any thread.
    static quint64 laidOutCharacters();

private:
    QString m_text;
    QFont m_font;
    bool m_oneLine = false;
    // The beginning of the text handed to Qt, and its layout.
    qsizetype m_piece = 0;
    std::unique_ptr<QTextLayout> m_layout;
};

} // namespace vesperon
