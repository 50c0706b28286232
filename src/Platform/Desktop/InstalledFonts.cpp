/*
 * Looks fonts up in fontconfig's list of installed faces and turns its patterns into InstalledFont
 * values. Both find() and all() go through listFaces(), one with a pattern holding a single name
 * and the other with an empty pattern, which matches every face. describe() copies the strings
 * out, so the results outlive the font set they came from.
 */
#include "InstalledFonts.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace vesperon::InstalledFonts {

namespace {

// The returned configuration belongs to fontconfig; callers must not destroy it.
FcConfig* configuration()
{
    // FcInit loads the configuration once; later calls are cheap and the
    // configuration is shared by every thread.
    static std::once_flag once;
    std::call_once(once, [] { FcInit(); });
    return FcConfigGetCurrent();
}

// The string found belongs to the pattern, so it is copied. A missing property gives an empty
// string.
QString stringValue(FcPattern* pattern, const char* object, int index = 0)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, index, &value) != FcResultMatch || !value)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(value));
}

bool hasExactValue(FcPattern* pattern, const char* object, const QString& name)
{
    // A face may carry several values (localized family names, for one).
    for (int index = 0;; ++index) {
        // Asking for an index past the last value no longer yields a match, which ends the loop.
        FcChar8* value = nullptr;
        if (FcPatternGetString(pattern, object, index, &value) != FcResultMatch || !value)
            return false;
        if (QString::fromUtf8(reinterpret_cast<const char*>(value)) == name)
            return true;
    }
}

InstalledFont describe(FcPattern* pattern)
{
    InstalledFont font;
    font.family = stringValue(pattern, FC_FAMILY);
    font.styleName = stringValue(pattern, FC_STYLE);
    font.fullName = stringValue(pattern, FC_FULLNAME);
    font.postScriptName = stringValue(pattern, FC_POSTSCRIPT_NAME);
    int weight = FC_WEIGHT_REGULAR;
    // fontconfig has a weight scale of its own: its regular, 80, becomes 400 and its bold, 200,
    // becomes 700. A face without a weight keeps the default of 400.
    if (FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight) == FcResultMatch)
        font.weight = FcWeightToOpenType(weight);
    int slant = FC_SLANT_ROMAN;
    // Oblique faces count as italic too.
    if (FcPatternGetInteger(pattern, FC_SLANT, 0, &slant) == FcResultMatch)
        font.italic = slant != FC_SLANT_ROMAN;
    return font;
}

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

// The listed patterns carry only the properties named here, so a further one read in describe()
// must be added to this set. The typed null pointer ends the variable argument list.
std::unique_ptr<FcFontSet, FontSetDeleter> listFaces(FcPattern* pattern)
{
    std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(FcObjectSetBuild(
        FC_FAMILY, FC_STYLE, FC_FULLNAME, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_SLANT, static_cast<char*>(nullptr)));
    if (!objects)
        return nullptr;
    return std::unique_ptr<FcFontSet, FontSetDeleter>(FcFontList(configuration(), pattern, objects.get()));
}

std::optional<InstalledFont> findBy(const char* object, const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    if (!pattern)
        return std::nullopt;
    FcPatternAddString(pattern.get(), object, reinterpret_cast<const FcChar8*>(utf8.constData()));
    const std::unique_ptr<FcFontSet, FontSetDeleter> fonts = listFaces(pattern.get());
    if (!fonts)
        return std::nullopt;

    // The list compares names without regard to case; the answer must not.
    std::optional<InstalledFont> best;
    int bestDistance = 0;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* face = fonts->fonts[i];
        if (!hasExactValue(face, object, name))
            continue;
        InstalledFont font = describe(face);
        // The 1000 for italics outweighs the weight difference within 100 to 900: upright 700
        // scores 300 and beats italic 400 with 1000. On a tie, such as upright 300 and 500, the
        // face listed first stays.
        const int distance = std::abs(font.weight - 400) + (font.italic ? 1000 : 0);
        if (!best || distance < bestDistance) {
            best = std::move(font);
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

std::optional<InstalledFont> find(const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    // Names of a single face are tried before the family. A name that is both a full name and a
    // family name therefore gives the face with that full name.
    for (const char* object : {FC_POSTSCRIPT_NAME, FC_FULLNAME, FC_FAMILY})
        if (std::optional<InstalledFont> font = findBy(object, name))
            return font;
    return std::nullopt;
}

QList<InstalledFont> all()
{
    std::unique_ptr<FcPattern, PatternDeleter> everything(FcPatternCreate());
    if (!everything)
        return {};
    const std::unique_ptr<FcFontSet, FontSetDeleter> fonts = listFaces(everything.get());
    QList<InstalledFont> faces;
    if (!fonts)
        return faces;
    faces.reserve(fonts->nfont);
    for (int i = 0; i < fonts->nfont; ++i)
        faces.append(describe(fonts->fonts[i]));
    return faces;
}

} // namespace vesperon::InstalledFonts
