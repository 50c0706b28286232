#include "StageLayoutHandoff.h"

namespace vesperon {

StageLayoutHandoff::StageLayoutHandoff(StageLayoutStore& store, QObject* parent) : QObject(parent), m_store(store)
{
    connect(&m_store, &StageLayoutStore::selectionChanged, this, &StageLayoutHandoff::selectionChanged);
    connect(&m_store, &StageLayoutStore::layoutsChanged, this, &StageLayoutHandoff::layoutsChanged);
}

void StageLayoutHandoff::start()
{
    m_following = true;
    m_selectedID = m_store.selectedID();
    m_pictureSelectedID = m_store.pictureSelectedID();
    handMain();
    handPicture();
}

void StageLayoutHandoff::stop()
{
    m_following = false;
}

void StageLayoutHandoff::selectionChanged()
{
    if (!m_following)
        return;
    // The store tells both choices apart by value only.
    if (m_store.selectedID() != m_selectedID) {
        m_selectedID = m_store.selectedID();
        handMain();
    }
    if (m_store.pictureSelectedID() != m_pictureSelectedID) {
        m_pictureSelectedID = m_store.pictureSelectedID();
        handPicture();
    }
}

void StageLayoutHandoff::layoutsChanged()
{
    if (!m_following)
        return;
    // A removed main layout leaves the store choosing another one; the stage
    // display must not keep showing the layout that no longer exists.
    if (m_store.selected() != m_handedMain)
        handMain();
    handPicture();
}

void StageLayoutHandoff::handMain()
{
    const StageLayout layout = m_store.selected();
    m_handedMain = layout;
    if (handStageLayout)
        handStageLayout(layout);
}

void StageLayoutHandoff::handPicture()
{
    if (handStagePictureLayout)
        handStagePictureLayout(m_store.pictureLayout());
}

} // namespace vesperon

#include "moc_StageLayoutHandoff.cpp"
