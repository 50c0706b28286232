#pragma once

#include <memory>

namespace vesperon {

// The shared objects of a song are held by shared pointers; identity is pointer equality.
class Song;
class SlideGroup;
class Slide;
class TextElement;
class Shape;
class Picture;

using SongPtr = std::shared_ptr<Song>;
using SlideGroupPtr = std::shared_ptr<SlideGroup>;
using SlidePtr = std::shared_ptr<Slide>;
using TextElementPtr = std::shared_ptr<TextElement>;
using ShapePtr = std::shared_ptr<Shape>;
using PicturePtr = std::shared_ptr<Picture>;

} // namespace vesperon
