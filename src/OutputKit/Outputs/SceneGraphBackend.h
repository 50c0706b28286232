#pragma once

#include <QString>

#include <optional>

namespace vesperon {

// Which Qt Quick scene graph draws the output windows, decided once per run.
// On a machine whose OpenGL is a software rasteriser (Mesa's llvmpipe,
// softpipe, swrast) the OpenGL scene graph redraws the whole scene for every
// video frame on the CPU; Qt Quick's software scene graph redraws only what
// changed, at a fraction of the cost. A real GPU keeps OpenGL.
namespace SceneGraphBackend {

enum class Choice { software, openGL };

// The environment variable with which an operator or a test forces a choice:
// "software" or "opengl" (any other value is ignored).
inline constexpr char overrideVariable[] = "VESPERON_SCENE_GRAPH";

// The choice for a machine whose OpenGL renderer is named `renderer` (empty:
// no OpenGL at all), unless `forced` names one.
Choice choose(const QString& renderer, const QString& forced = QString());

// The renderer string of the machine's OpenGL (GL_RENDERER), from a throw-away
// context; empty when none can be made. Needs the application object.
QString openGLRenderer();

// Decides and sets the scene graph for every Qt Quick window of the run. Call
// once, after the application object exists and before the first QQuickWindow.
// A backend already named through QT_QUICK_BACKEND is left alone, and the
// offscreen platform always draws in software. Also lets a window draw a
// change on the event loop's next turn (see updateIdleVariable).
Choice chooseAtStartUp();

// What chooseAtStartUp decided in this run: empty before it ran, and when
// QT_QUICK_BACKEND named the backend (which the run's own processes inherit).
std::optional<Choice> decided();

// The value of overrideVariable that forces `choice`.
const char* overrideValue(Choice choice);

// Qt waits this long (5 ms unless set) after a window asks for an update, to
// gather input meanwhile, wherever no display refresh paces the updates: on X
// that is every window, so every slide change reached the screen 5 ms late.
// The scene graph's render thread paces the frames itself. Set to 0 unless
// the environment names a value.
inline constexpr char updateIdleVariable[] = "QT_QPA_UPDATE_IDLE_TIME";

} // namespace SceneGraphBackend

} // namespace vesperon
