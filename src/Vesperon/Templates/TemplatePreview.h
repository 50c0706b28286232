#pragma once

#include <SongKit/Model/TextTemplate.h>

#include <QImage>
#include <QWidget>

#include <optional>

namespace vesperon {

class TemplateEditorModel;

// The preview of the template editor: the open song's first slide with text
// drawn with the draft at 640 × 360 over a checkerboard (the slide's own
// background left out), with the draft's text box outlined in the accent
// colour; a note instead when no song with text is open. Drawn again at
// every change of the draft or the open song. Main thread.
class TemplatePreview : public QWidget {
    Q_OBJECT

public:
    explicit TemplatePreview(TemplateEditorModel& model, QWidget* parent = nullptr);

    static QString placeholder();
    // The last picture drawn; none while the placeholder shows.
    const std::optional<QImage>& image() const { return m_image; }

    // Renders the picture again; called when the draft or the song changed.
    void refresh();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 9 / 16; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TemplateEditorModel& m_model;
    std::optional<QImage> m_image;
    std::optional<TextTemplate::Box> m_box;
    QSizeF m_documentSize;
};

} // namespace vesperon
