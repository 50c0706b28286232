/*
 * Applies a text template to songs in memory, to song files and to ProPresenter 6 documents. For
 * files, applyAndSave loads each one, runs apply on the song, makes the backup and only then
 * writes; an exception at any step becomes a failure entry and the loop goes on. The song path and
 * the ProPresenter 6 path each have their own restyling code, so a change to how a template field
 * is treated usually has to be made in both.
 */
#include "TemplateApplier.h"

#include <SongKit/Text/AttributedString.h>
#include <SongKit/ProPresenter/Pro6Document.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongBackup.h>
#include <SongKit/Values/SongKitLog.h>
#include "SongLoader.h"
#include <SongKit/Model/TextElement.h>
#include <SongKit/Model/TextTemplate.h>

#include <Platform/Core/Error.h>
#include <Platform/Storage/PathName.h>
#include <SongKit/Model/SongCodec.h>

#include <QDir>
#include <QFileInfo>

namespace vesperon::TemplateApplier {

namespace {

// Uses the description of one of our own errors when there is one; other exceptions only offer
// what(), which is read as UTF-8.
QString reasonOf(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const vesperon::Error*>(&error))
        return own->description();
    return QString::fromUtf8(error.what());
}

void restyle(const TextTemplate& t, TextElement& element, const QSizeF& size)
{
    // A box that keeps its place gets neither the template's frame nor the font scaling that goes
    // with it, so its text is restyled at factor 1.
    const bool follows = !element.keepsItsPlace();
    // Measured from the old frame, so this has to come before the frame is replaced below.
    const double factor = follows ? t.boxFontScale(element.frame.rect(), size) : 1.0;
    // The adapted template is used for the text alone; box, alignment, capitals, shadow and
    // outline below are read from the original one.
    const TextTemplate adapted = element.templateAdapting(t);
    element.runs = TextElement::runsOf(adapted.apply(element.attributedText(), factor));
    if (t.box && follows) {
        const QRectF box = t.box->rect(size);
        element.frame = RVRect3D{box.x(), box.y(), 0, box.width(), box.height()};
    }
    if (t.verticalAlignment)
        element.verticalAlignment = *t.verticalAlignment;
    // The capitals now stand in the text itself.
    if (t.allCaps == true)
        element.useAllCaps = false;
    // Three cases: a template without a shadow leaves the element's own, an enabled one replaces
    // it, and a disabled one removes it. The outline below works the same way.
    if (t.shadow) {
        if (t.shadow->isEnabled)
            element.shadow = RVShadow{t.shadow->radius, t.shadow->color, QSizeF(t.shadow->offsetX, t.shadow->offsetY)};
        else
            element.shadow.reset();
    }
    if (t.stroke) {
        if (t.stroke->isEnabled)
            element.stroke = TextElement::Stroke{t.stroke->width, t.stroke->color};
        else
            element.stroke.reset();
    }
}

// A document of another format whose native file is there already: writing
// would go to a second, numbered native file beside them.
bool hasNativeSibling(const QUrl& url)
{
    // For "a.pro6" this looks for "a.vesperon" in the same folder. A file that is native itself is
    // answered with false at once, or it would find itself and could not be restyled.
    const QFileInfo file(url.toLocalFile());
    if (PathName::extension(file.fileName()).toLower() == SongCodec::fileExtension())
        return false;
    return QFileInfo::exists(
        file.dir().filePath(PathName::stem(file.fileName()) + QLatin1Char('.') + SongCodec::fileExtension()));
}

} // namespace

int apply(const TextTemplate& textTemplate, Song& song)
{
    if (textTemplate.isNoOp())
        return 0;
    const QSizeF size = song.authoredSize;
    int count = 0;
    for (const SlidePtr& slide : song.slides()) {
        for (const TextElementPtr& element : slide->textElements()) {
            // Boxes without runs are neither changed nor counted, so a song made up only of such
            // boxes yields 0 and applyAndSave leaves its file alone.
            if (element->runs.isEmpty())
                continue;
            restyle(textTemplate, *element, size);
            ++count;
        }
    }
    return count;
}

Result applyAndSave(const TextTemplate& textTemplate, const QList<QUrl>& urls,
                    const std::optional<QUrl>& backupDirectory)
{
    Result result;
    if (textTemplate.isNoOp())
        return result;
    // A folder that cannot be made fails each file's backup instead.
    if (backupDirectory && !QDir().mkpath(backupDirectory->toLocalFile()))
        qCDebug(lcSongKit) << "backup folder not made, each backup will fail:" << *backupDirectory;

    for (const QUrl& url : urls) {
        const QString fileName = url.fileName();
        try {
            // Checked before loading, so a document that will be skipped is not read at all. It
            // also means that a foreign document listed twice is written the first time and
            // reported as a failure the second time.
            if (hasNativeSibling(url)) {
                result.failures.append(
                    Failure{fileName, QStringLiteral("같은 이름의 Vesperon 파일이 이미 있어 건너뜀")});
                continue;
            }
            const SongPtr song = SongLoader::load(url);
            const int changed = apply(textTemplate, *song);
            // Nothing was restyled, so the file gets no backup, no write and no failure entry.
            if (changed == 0)
                continue;
            // The backup has to come before write(), while the file still holds its old state. If
            // backUp throws, control goes to the catch below and the file stays unwritten. When
            // copied is false the state was already in the folder, and saving goes ahead without
            // raising the count.
            if (backupDirectory &&
                SongBackup::backUp(url.toLocalFile(), backupDirectory->toLocalFile(), SongBackup::Keep::everyState)
                    .copied)
                ++result.backupsMade;
            song->write();
            // Counted after write() has returned, so a file whose write throws adds nothing to
            // these two totals, though a backup made for it remains counted.
            ++result.documentsChanged;
            result.textElementsChanged += changed;
        } catch (const std::exception& error) {
            result.failures.append(Failure{fileName, reasonOf(error)});
        }
    }
    return result;
}

int applyToPro6(const TextTemplate& textTemplate, Pro6Document& document)
{
    if (textTemplate.isNoOp())
        return 0;
    const QSizeF size = document.authoredSize();
    int count = 0;
    for (const Pro6Slide& slide : document.slides()) {
        for (Pro6TextElement element : slide.textElements()) {
            const AttributedString text = element.attributedText();
            if (text.isEmpty())
                continue;
            // Read before setFrame below, because the font factor depends on the size the box had
            // before the template moved it.
            const RVRect3D frame = element.frame();
            const double factor = textTemplate.boxFontScale(frame.rect(), size);
            element.setAttributedText(textTemplate.apply(text, factor), true);
            if (textTemplate.box) {
                const QRectF box = textTemplate.box->rect(size);
                element.setFrame(RVRect3D{box.x(), box.y(), 0, box.width(), box.height()});
            }
            if (textTemplate.verticalAlignment)
                element.setVerticalAlignment(*textTemplate.verticalAlignment);
            // When the template asks for capitals the element's switch goes off, as in restyle;
            // when its allCaps is false, the element's present value is written back.
            if (textTemplate.allCaps)
                element.setUseAllCaps(*textTemplate.allCaps ? false : element.useAllCaps());
            if (const std::optional<TextTemplate::ShadowStyle>& shadow = textTemplate.shadow) {
                // The switch is set either way, but radius, color and offset are written only for
                // an enabled shadow.
                element.setDrawingShadow(shadow->isEnabled);
                if (shadow->isEnabled)
                    element.setShadow(
                        RVShadow{shadow->radius, shadow->color, QSizeF(shadow->offsetX, shadow->offsetY)});
            }
            // Only the switch is set here; unlike in restyle, the template's outline width and
            // color are not carried over.
            if (textTemplate.stroke)
                element.setDrawingStroke(textTemplate.stroke->isEnabled);
            ++count;
        }
    }
    return count;
}

} // namespace vesperon::TemplateApplier
