#pragma once

#include <SongKit/Model/SongTypes.h>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace vesperon {

// Slides on the desktop's clipboard, under the program's own type only, so
// other applications neither see nor paste them: the slides' stored forms
// (the JSON of a slide inside a song file), joined by a separator that JSON
// text never holds (U+001D "VESPERON-SLIDE" U+001D).
//
// What comes off the clipboard is untrusted: a payload over the size cap or
// with too many parts is refused whole, a slide with more elements than its
// cap is skipped, JSON nesting is bounded by the reader, and a pasted slide
// keeps media only from local files. Pasted slides always
// get fresh identities. Main thread only.
class SlideClipboard : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype maximumPayloadBytes = 16 * 1024 * 1024;
    static constexpr qsizetype maximumSlides = 1000;
    // Far beyond any slide an operator builds; a part with more is not pasted.
    static constexpr qsizetype maximumElementsPerSlide = 500;

    explicit SlideClipboard(QObject* parent = nullptr);

    // "church.vesperon.slide"
    static QString mimeType();
    static QByteArray separator();

    // The slides' stored forms joined by the separator, in the given order;
    // slides that cannot be stored are left out. Empty when none remains.
    static QByteArray payload(const QList<SlidePtr>& slides, int* count = nullptr);
    // The slides of a payload, each with fresh identities and media only from
    // local files; parts that do not decode are skipped. Empty for a payload
    // over the caps. `parts` receives how many parts the payload holds, read or
    // not (0 for a payload refused whole).
    static QList<SlidePtr> slides(const QByteArray& payload, int* parts = nullptr);

    // Puts the slides on the clipboard (replacing everything on it); the
    // number of slides written, 0 (and the clipboard untouched) when none.
    int copy(const QList<SlidePtr>& slides);
    // The payload on the clipboard, or none when it holds no slides or more
    // than maximumPayloadBytes (then nothing of it is kept or decoded).
    std::optional<QByteArray> read() const;
    // Whether the clipboard offers slides; asked again only after the clipboard changed.
    bool canPaste();
    // Raised whenever any application changes the clipboard.
    quint64 changeCount() const { return processChangeCount(); }
    // The same count, one for the whole process, so that other readers of the
    // clipboard (the new-song sheet) can tell contents they have seen from new
    // ones. It starts counting with the first slide clipboard or the first ask,
    // once a GUI application exists. Main thread.
    static quint64 processChangeCount();

private:
    struct PasteCheck {
        quint64 changeCount = 0;
        bool answer = false;
    };
    std::optional<PasteCheck> m_pasteCheck;
};

} // namespace vesperon
