#pragma once

#include "SongListView.h"

class QWidget;

namespace vesperon {

class ControlSheets;
class LiveController;
class SongImporter;

// Connects the song list to the import: its add button opens the panel for
// song files, its drops go to the importer, the importer's failures become the
// control window's "가져오기 실패" alert one after another, and a picture or
// video handed to the import goes on air as the background. Main thread.
namespace SongImportHooks {

void attach(SongListView::Actions& actions, SongImporter& importer, ControlSheets& sheets, LiveController& live,
            QWidget* panelParent);

// The message of the song list's open panel.
inline QString panelMessage()
{
    return QStringLiteral("라이브러리에 추가할 곡 파일을 선택하세요");
}

} // namespace SongImportHooks
} // namespace vesperon
