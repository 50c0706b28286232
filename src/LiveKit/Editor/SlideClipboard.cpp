#include "SlideClipboard.h"

#include <LiveKit/LiveKitLog.h>

#include <Platform/Core/Error.h>
#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SongCodec.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

namespace vesperon {

namespace {

QClipboard* clipboard()
{
    // Without a GUI application there is no desktop clipboard to talk to.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

// Qt tells of clipboard changes but keeps no count of them; one count serves
// every reader in the process, so they agree on what "changed since" means.
quint64 clipboardChanges = 0;

void countClipboardChanges()
{
    // A new application (tests make several) brings a new clipboard object.
    static QPointer<QClipboard> counted;
    QClipboard* board = clipboard();
    if (!board || counted == board)
        return;
    counted = board;
    QObject::connect(board, &QClipboard::dataChanged, board, [] { ++clipboardChanges; });
}

// A pasted slide may come from another program under our type: it keeps a
// background or picture only when it names a local file.
void keepLocalMediaOnly(Slide& slide)
{
    if (slide.background && !slide.background->url.isLocalFile())
        slide.background.reset();
    slide.elements.removeIf([](const SlideElement& element) {
        const PicturePtr picture = element.image();
        return picture && !picture->url.isLocalFile();
    });
}

} // namespace

SlideClipboard::SlideClipboard(QObject* parent) : QObject(parent)
{
    countClipboardChanges();
}

quint64 SlideClipboard::processChangeCount()
{
    countClipboardChanges();
    return clipboardChanges;
}

QString SlideClipboard::mimeType()
{
    return QStringLiteral("church.vesperon.slide");
}

QByteArray SlideClipboard::separator()
{
    return QByteArrayLiteral("\x1dVESPERON-SLIDE\x1d");
}

QByteArray SlideClipboard::payload(const QList<SlidePtr>& slides, int* count)
{
    QList<QByteArray> parts;
    for (const SlidePtr& slide : slides) {
        if (!slide)
            continue;
        try {
            parts.append(SongCodec::encode(*slide));
        } catch (const Error& error) {
            qCDebug(lcLiveKit) << "SlideClipboard: slide" << slide->uuid << "not copied:" << error.what();
        }
    }
    if (count)
        *count = int(parts.size());
    return parts.join(separator());
}

QList<SlidePtr> SlideClipboard::slides(const QByteArray& payload, int* parts)
{
    if (parts)
        *parts = 0;
    if (payload.size() > maximumPayloadBytes) {
        qCWarning(lcLiveKit) << "SlideClipboard: payload of" << payload.size() << "bytes refused";
        return {};
    }
    const QByteArray marker = separator();
    QList<QByteArray> texts;
    for (qsizetype from = 0;;) {
        if (texts.size() == maximumSlides) {
            qCWarning(lcLiveKit) << "SlideClipboard: payload of more than" << maximumSlides << "slides refused";
            return {};
        }
        const qsizetype at = payload.indexOf(marker, from);
        texts.append(payload.mid(from, at < 0 ? -1 : at - from));
        if (at < 0)
            break;
        from = at + marker.size();
    }
    if (parts)
        *parts = int(texts.size());
    QList<SlidePtr> result;
    for (const QByteArray& text : std::as_const(texts)) {
        try {
            SlidePtr slide = SongCodec::decodeSlide(text);
            if (slide->elements.size() > maximumElementsPerSlide) {
                qCWarning(lcLiveKit) << "SlideClipboard: slide of" << slide->elements.size() << "elements skipped";
                continue;
            }
            slide->assignNewIdentity();
            keepLocalMediaOnly(*slide);
            result.append(slide);
        } catch (const Error& error) {
            qCDebug(lcLiveKit) << "SlideClipboard: part skipped:" << error.what();
        }
    }
    return result;
}

int SlideClipboard::copy(const QList<SlidePtr>& slides)
{
    int count = 0;
    const QByteArray text = payload(slides, &count);
    QClipboard* board = clipboard();
    if (count == 0 || !board)
        return 0;
    auto* data = new QMimeData;
    data->setData(mimeType(), text);
    board->setMimeData(data);
    return count;
}

std::optional<QByteArray> SlideClipboard::read() const
{
    const QClipboard* board = clipboard();
    const QMimeData* data = board ? board->mimeData() : nullptr;
    if (!data || !data->hasFormat(mimeType()))
        return std::nullopt;
    // Qt hands the clipboard's bytes over whole; the oversize payload is let go
    // here, before anything copies or splits it.
    QByteArray bytes = data->data(mimeType());
    if (bytes.size() > maximumPayloadBytes) {
        qCWarning(lcLiveKit) << "SlideClipboard: clipboard payload of" << bytes.size() << "bytes refused";
        return std::nullopt;
    }
    return bytes;
}

bool SlideClipboard::canPaste()
{
    if (m_pasteCheck && m_pasteCheck->changeCount == changeCount())
        return m_pasteCheck->answer;
    const QClipboard* board = clipboard();
    const QMimeData* data = board ? board->mimeData() : nullptr;
    const bool answer = data && data->hasFormat(mimeType());
    m_pasteCheck = PasteCheck{changeCount(), answer};
    return answer;
}

} // namespace vesperon

#include "moc_SlideClipboard.cpp"
