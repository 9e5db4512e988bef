// Construction of the engine state.
#include "include/state.h"

#include "services/boxes.h"
#include "services/streams.h"

namespace kolvex {

// Boxes default to standard error; the program installs windows when there is a display.
Engine::Engine() : io(std::make_unique<Streams>()), boxes(std::make_unique<StderrBoxes>()) {}
Engine::~Engine() = default;

}  // namespace kolvex
