// Construction of the engine state.
#include "include/state.h"

#include <iostream>

#include "run/streams.h"

namespace kolvex {

namespace {
// Without a display the boxes' texts go to standard error.
class StderrBoxes : public MessageBoxes {
public:
    void warning(const std::string& text) override { std::cerr << "Kolvex 7 warning: " << text << '\n'; }
    void error(const std::string& text) override { std::cerr << "Kolvex 7 fatal error: " << text << '\n'; }
};
}  // namespace

Engine::Engine() : io(std::make_unique<Streams>()), boxes(std::make_unique<StderrBoxes>()) {}
Engine::~Engine() = default;

}  // namespace kolvex
