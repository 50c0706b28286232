#pragma once

#include <ServiceKit/Playlists/PlaylistStore.h>

#include <QObject>
#include <QString>

#include <optional>

namespace vesperon {

class LibraryStore;
class LiveController;

// Volunteer mode: the simplified operator screen, and the PIN that guards
// leaving it. Reads its two settings (VolunteerKeys.h) once when made;
// setOn() writes whether it is on at every call, setPIN() the PIN as
// a salted digest (PinDigest), never the digits: the PIN cannot be read back,
// only checked. A PIN stored in clear by an older version is rewritten as a
// digest when read. A digest that has been altered still guards the mode and
// matches no entry (the owner check remains); any other stored text that is no
// PIN is ignored and left as it is.
//
// Guarantees: a refused PIN changes nothing; an owner check answers only the
// prompt that asked for it (see promptGeneration()).
// Lives on the main thread.
class VolunteerMode : public QObject {
    Q_OBJECT

public:
    explicit VolunteerMode(QObject* parent = nullptr);

    bool isOn() const { return m_isOn; }
    bool isAskingPIN() const { return m_isAskingPIN; }
    void setIsAskingPIN(bool asking);
    bool hasPIN() const { return m_pinDigest.has_value(); }
    // True when a PIN is set and `entered` is exactly it.
    bool isPIN(const QString& entered) const;

    // Spaces of every kind and tabs are trimmed, line breaks are not. An empty
    // text removes the PIN; anything else must be a valid PIN, or the answer
    // is false and nothing changes.
    bool setPIN(const QString& text);
    void setOn(bool on);
    // Only while on: asks for the PIN when one is set, else turns the mode off.
    void requestExit();
    // True, leaving the mode, when the text is the PIN (or no PIN is set);
    // true and nothing else while the mode is off.
    bool exitWithPIN(const QString& entered);

    // Raised whenever the mode or the prompt comes or goes. An owner check
    // notes it when it starts and hands it back with its success, so a late
    // answer neither ends a session begun afterwards nor acts for a prompt
    // that was cancelled.
    quint64 promptGeneration() const { return m_promptGeneration; }
    // Ends the mode after the computer's owner was authenticated for the
    // prompt of `generation`; false, changing nothing, for any other.
    bool exitForOwner(quint64 generation);

    // Exactly four user-perceived characters, each an ASCII digit.
    static bool isValidPIN(const QString& text);

    // A playlist entry from the volunteer screen: a song becomes the open song
    // (the library's own item when it has the file, else the file indexed
    // afresh) with the running order shown; music plays alone with a fade-in;
    // a picture or video goes on air as the background. An entry that cannot
    // be read does nothing.
    static void openEntry(const PlaylistStore::Item& item, LiveController& live, const LibraryStore* library);

signals:
    void changed();

private:
    void nextGeneration() { ++m_promptGeneration; }

    bool m_isOn = false;
    bool m_isAskingPIN = false;
    std::optional<QString> m_pinDigest;
    quint64 m_promptGeneration = 0;
};

} // namespace vesperon
