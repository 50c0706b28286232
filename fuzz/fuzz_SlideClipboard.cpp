// Slides pasted from the clipboard, where any program may have put bytes under
// our type. What the clipboard reader gives stays within its caps, keeps only
// local media, and copies and pastes again to the same slides.
#include "FuzzSupport.h"

#include <LiveKit/Editor/SlideClipboard.h>
#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SongCodec.h>

using namespace vesperon;

namespace {

// Equal in everything but the identities a paste gives afresh.
bool sameApartFromIdentity(const Slide& pasted, const Slide& again)
{
    if (pasted.elements.size() != again.elements.size())
        return false;
    const SlidePtr aligned = SongCodec::copy(again);
    aligned->uuid = pasted.uuid;
    for (qsizetype i = 0; i < pasted.elements.size(); ++i)
        aligned->elements.at(i).setUuid(pasted.elements.at(i).uuid());
    return SongCodec::sameContent(pasted, *aligned);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const QList<SlidePtr> slides = SlideClipboard::slides(input);
    fuzz::check(slides.size() <= SlideClipboard::maximumSlides, "more slides than the cap");
    for (const SlidePtr& slide : slides) {
        fuzz::check(slide != nullptr, "a pasted slide is missing");
        fuzz::check(slide->elements.size() <= SlideClipboard::maximumElementsPerSlide,
                    "more elements on a slide than the cap");
        fuzz::check(!slide->background || slide->background->url.isLocalFile(), "a remote background was kept");
        for (const PicturePtr& picture : slide->pictures())
            fuzz::check(picture->url.isLocalFile(), "a remote picture was kept");
    }
    if (slides.isEmpty())
        return 0;

    int count = 0;
    const QByteArray copied = SlideClipboard::payload(slides, &count);
    fuzz::check(count == slides.size(), "a pasted slide cannot be copied again");
    const QList<SlidePtr> again = SlideClipboard::slides(copied);
    fuzz::check(again.size() == slides.size(), "copied slides paste back a different number");
    for (qsizetype i = 0; i < slides.size(); ++i) {
        fuzz::check(sameApartFromIdentity(*slides.at(i), *again.at(i)), "a copied slide pastes back different");
        fuzz::check(again.at(i)->uuid != slides.at(i)->uuid, "a pasted slide kept its identity");
    }
    return 0;
}
