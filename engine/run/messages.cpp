/*
 * Sends warnings and errors to the message boxes; an error sets IABORT first.
 */
#include "run/messages.h"

namespace kolvex {

void WARNING(Engine& e, const std::string& text) { e.boxes->warning(text); }
void ERROR(Engine& e, const std::string& text) {
    e.flags.IABORT = 1;
    e.boxes->error(text);
}

}  // namespace kolvex
