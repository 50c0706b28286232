#pragma once

#include "AudienceDisplayView.h"
#include <OutputKit/Stage/StageDisplayView.h>

#include <memory>

namespace vesperon {

// Makes the views the output window controller puts into its windows.
// Main thread only.
class OutputViewFactory {
public:
    virtual ~OutputViewFactory() = default;
    virtual std::unique_ptr<AudienceDisplayView> makeAudienceView(const SlideTheme& theme) = 0;
    // None: the stage display shows the window's black until a stage view exists.
    virtual std::unique_ptr<StageDisplayView> makeStageView() = 0;
};

} // namespace vesperon
