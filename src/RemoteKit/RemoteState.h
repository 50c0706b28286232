#pragma once

#include <RenderKit/Outputs/OutputState.h>
#include <SongKit/Model/SongTypes.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

namespace vesperon {

class LiveController;

// Per slide uuid, how often its content changed since the remote started.
using SlideEdits = QHash<QString, int>;

// What the remote page draws: the open song's slides and what is on air,
// with the revision tokens that name its pictures. Built afresh for every
// poll and every action; encoded as compact JSON with sorted keys.
struct RemoteState {
    struct SlideEntry {
        int index = 0;
        QString group;
        QString text;
        QString image;
        bool operator==(const SlideEntry&) const = default;
    };

    std::optional<QString> title;
    QList<SlideEntry> slides;
    std::optional<int> live;
    std::optional<int> preview;
    std::optional<QString> current;
    std::optional<QString> next;
    bool black = false;
    bool cleared = false;
    bool locked = false;
    QString mode;
    QString programImage;
    std::optional<QString> previewImage;
    QString previewLabel;
    bool previewActive = false;
    // Why the web page sent out is not shown, in the operator's words.
    std::optional<QString> webPageFailure;

    bool operator==(const RemoteState&) const = default;

    static RemoteState make(const LiveController& live, const SlideEdits& edits);
    // The picture the second pane shows: the next slide in direct mode, the
    // preview (with a staged clock) in preview/program mode; none when nothing follows.
    static std::optional<OutputState> previewOutput(const LiveController& live);

    // 64-bit FNV-1a over the texts, each followed by the byte 0xFF; lower-case hex.
    static QString revisionHash(const QStringList& texts);
    static QString slideRevision(const Slide& slide, const QString& itemPath, quint64 generation,
                                 const SlideEdits& edits, const QSizeF& documentSize);
    static QString screenRevision(const OutputState& state, quint64 generation, const SlideEdits& edits);
    // "1920.0x1080.0": shortest form, always with a fraction.
    static QString sizeText(const QSizeF& size);

    QByteArray toJson() const;
};

// What the stage page draws: the layout's widgets on a 12 × 8 grid and the
// texts and picture tokens of its panels.
struct RemoteStage {
    struct Widget {
        QString kind;
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        bool operator==(const Widget&) const = default;
    };
    struct Panel {
        std::optional<QString> text;
        std::optional<QString> image;
        bool operator==(const Panel&) const = default;
    };

    QString layout;
    int columns = 12;
    int rows = 8;
    QList<Widget> widgets;
    Panel current;
    Panel next;
    QString notes;
    QString message;
    QString clock;
    std::optional<QString> countdown;
    QString tone;

    bool operator==(const RemoteStage&) const = default;
    QByteArray toJson() const;
};

} // namespace vesperon
