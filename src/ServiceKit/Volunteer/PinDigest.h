#pragma once

#include <QString>

namespace vesperon {

// The stored form of a PIN: a salted PBKDF2-SHA256 digest, written as
// "pbkdf2-sha256$<iterations>$<salt, base64>$<digest, base64>", so the settings
// file never holds the digits. A four-digit PIN stays guessable by whoever can
// read the file and run the digest ten thousand times; the digest keeps the
// digits out of sight, off backups and out of a casual look at the file.
// Pure functions; any thread.
namespace PinDigest {

// A new digest of `pin` with a fresh random 16-byte salt.
QString make(const QString& pin);

// True when `stored` is a well-formed digest whose salt and iteration count
// give its digest for `entered`. A malformed or altered digest matches nothing.
bool matches(const QString& stored, const QString& entered);

// True when `stored` claims to be a digest (begins with the scheme's name),
// whether or not it is well formed.
bool looksLikeDigest(const QString& stored);

} // namespace PinDigest

} // namespace vesperon
