#include "FontCatalog.h"

#include <QSet>

#include <algorithm>
#include <memory>
#include <mutex>

namespace vesperon::FontCatalog {

namespace {

// Plain code-point order of the composed form, case-sensitive: upper-case
// Latin before lower-case, Latin before Hangul, never the locale's order.
void sortByCodePoint(QStringList& names)
{
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.normalized(QString::NormalizationForm_C).toUcs4() <
               b.normalized(QString::NormalizationForm_C).toUcs4();
    });
}

struct Lists {
    QStringList families;
    QSet<QString> lowercasedFamilies;
    QStringList preferred;
    QStringList others;
};

Lists build(const QList<InstalledFont>& faces)
{
    Lists lists;
    QSet<QString> families;
    QSet<QString> names;
    QStringList inOrder;
    for (const InstalledFont& face : faces) {
        if (!face.family.isEmpty() && !families.contains(face.family)) {
            families.insert(face.family);
            lists.families.append(face.family);
        }
        if (!face.postScriptName.isEmpty() && !names.contains(face.postScriptName)) {
            names.insert(face.postScriptName);
            inOrder.append(face.postScriptName);
        }
    }
    sortByCodePoint(lists.families);
    for (const QString& family : std::as_const(lists.families))
        lists.lowercasedFamilies.insert(family.toLower());
    for (const QString& name : preferredNames())
        if (names.contains(name))
            lists.preferred.append(name);
    const QSet<QString> preferred(lists.preferred.cbegin(), lists.preferred.cend());
    for (const QString& name : std::as_const(inOrder))
        if (!preferred.contains(name) && !name.startsWith(u'.'))
            lists.others.append(name);
    sortByCodePoint(lists.others);
    return lists;
}

struct State {
    std::function<QList<InstalledFont>()> source;
    std::unique_ptr<std::once_flag> once = std::make_unique<std::once_flag>();
    Lists lists;
};

State& state()
{
    static State shared;
    return shared;
}

const Lists& lists()
{
    State& current = state();
    std::call_once(*current.once,
                   [&current] { current.lists = build(current.source ? current.source() : InstalledFonts::all()); });
    return current.lists;
}

} // namespace

const QStringList& preferredNames()
{
    static const QStringList names{
        QStringLiteral("GmarketSansBold"),          QStringLiteral("AppleSDGothicNeo-Bold"),
        QStringLiteral("AppleSDGothicNeo-Regular"), QStringLiteral("NanumGothic"),
        QStringLiteral("NanumGothicBold"),          QStringLiteral("Helvetica"),
        QStringLiteral("HelveticaNeue-Bold"),
    };
    return names;
}

QString defaultFaceName()
{
    return QStringLiteral("NotoSansCJKkr-Bold");
}

const QStringList& families()
{
    return lists().families;
}

const QSet<QString>& lowercasedFamilies()
{
    return lists().lowercasedFamilies;
}

const QStringList& preferred()
{
    return lists().preferred;
}

const QStringList& others()
{
    return lists().others;
}

void setFaceSource(std::function<QList<InstalledFont>()> source)
{
    State& current = state();
    current.source = std::move(source);
    current.once = std::make_unique<std::once_flag>();
    current.lists = {};
}

} // namespace vesperon::FontCatalog
