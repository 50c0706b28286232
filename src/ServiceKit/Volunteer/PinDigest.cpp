/*
 * Turns a PIN into a self-describing text and checks an entry against such a text. make() and
 * matches() both go through derive(), so the same PIN, salt and count give the same 32 bytes.
 * matches() takes salt and count from the stored text, once each field has passed its check, so a
 * digest written with another count still verifies.
 */
#include "PinDigest.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

#include <array>

namespace vesperon::PinDigest {

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kIterations = 120000;
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;
// Far above what this program writes: a stored count beyond it would only make
// the prompt hang, so such a value is taken as altered.
constexpr int kMostIterations = 10000000;

QByteArray derive(const QString& pin, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, pin.toUtf8(), salt, iterations, kDigestBytes);
}

// Compares every byte whatever the first difference, so the time taken tells nothing.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

// Strict decoding: a bad character or a length other than expectedSize gives an empty array.
// matches() can read empty as malformed because both sizes it asks for are above zero.
QByteArray decoded(const QString& text, int expectedSize)
{
    const auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::Base64Encoding |
                                                                            QByteArray::AbortOnBase64DecodingErrors);
    if (!result || result.decoded.size() != expectedSize)
        return {};
    return result.decoded;
}

} // namespace

QString make(const QString& pin)
{
    // 16 bytes / 4 gives four random words, whose bytes are copied into the salt.
    std::array<quint32, kSaltBytes / sizeof(quint32)> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray salt(reinterpret_cast<const char*>(words.data()), kSaltBytes);
    return kScheme + u'$' + QString::number(kIterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$' +
           QString::fromLatin1(derive(pin, salt, kIterations).toBase64());
}

bool matches(const QString& stored, const QString& entered)
{
    const QStringList parts = stored.split(u'$');
    // Base64 text has no '$', so a well-formed digest splits into exactly four parts.
    if (parts.size() != 4 || parts.at(0) != kScheme)
        return false;
    bool isNumber = false;
    const int iterations = parts.at(1).toInt(&isNumber);
    // Checked before deriving, because the count sets how long derive() runs.
    if (!isNumber || iterations < 1 || iterations > kMostIterations)
        return false;
    const QByteArray salt = decoded(parts.at(2), kSaltBytes);
    const QByteArray digest = decoded(parts.at(3), kDigestBytes);
    if (salt.isEmpty() || digest.isEmpty())
        return false;
    return sameBytes(derive(entered, salt, iterations), digest);
}

bool looksLikeDigest(const QString& stored)
{
    return stored.startsWith(kScheme + u'$');
}

} // namespace vesperon::PinDigest
