#include "AudioBackend.h"

// AudioPlayer is an interface written out in its header; its meta-object is
// compiled here, in an object of its own, so that only what uses it links it.

#include "moc_AudioBackend.cpp"
