// Warnings and fatal errors: the message blocks in the print file and the
// error log, and the boxes shown when RUN is 1.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "include/state.h"

namespace kolvex {

// The run goes on after a warning. `written`, when given, is called once the
// block is in the print file and the error log, before the box waits for
// the user: for what must wait until the warning is stored, and need not
// wait for OK. (Under a HoldMessages it is called at once.)
void WARNING(Engine& e, const std::string& text, const std::function<void()>& written = {});
// A fatal error sets IABORT; the caller returns at once and the main program
// closes down in order.
void ERROR(Engine& e, const std::string& text);

// A warning or fatal error held back, to be given later in its place in the
// run's order.
struct HeldMessage {
    bool fatal = false;
    std::string text;
};

// While a HoldMessages lives, WARNING and ERROR on its engine append to `into`
// and write and show nothing (ERROR leaves IABORT alone). The reflection loop
// reads ahead of the reflection being corrected under such a hold and gives
// the messages (give_held) when that reflection is reached, so that the print
// file, the error log and the boxes come out as when reading one at a time.
class HoldMessages {
public:
    HoldMessages(Engine& e, std::vector<HeldMessage>& into);
    ~HoldMessages();
    HoldMessages(const HoldMessages&) = delete;
    HoldMessages& operator=(const HoldMessages&) = delete;

private:
    Engine& e_;
    std::vector<HeldMessage>* before_;
};

// While a BoxesAfterLocks lives, the boxes of WARNING and ERROR on its
// engine wait: each block goes to the print file and the error log at once,
// in its place, and the boxes are shown in their order when it ends (made
// inside another, they join the outer one's). Made just before a folder's
// commit lock is taken, so that it ends once the lock is let go: no other
// run waits at the lock for a click on a box of this one.
class BoxesAfterLocks {
public:
    explicit BoxesAfterLocks(Engine& e);
    ~BoxesAfterLocks();
    BoxesAfterLocks(const BoxesAfterLocks&) = delete;
    BoxesAfterLocks& operator=(const BoxesAfterLocks&) = delete;

private:
    Engine& e_;
    std::vector<HeldMessage> boxes_;
    std::vector<HeldMessage>* before_;
};

// Gives held messages in their order: WARNING or ERROR for each.
void give_held(Engine& e, const std::vector<HeldMessage>& held);

// Without a message box in a window (RUN 0, or no display) a terminal user
// still learns why a run failed: the fatal error's text goes to standard error
// as it is raised, and this writes one closing line there counting the warnings
// and naming the error log (or saying that it could not be written). Nothing
// when there were no warnings.
void SUMMARISE_WARNINGS(Engine& e);

// A message without its trailing blanks, as the boxes show it.
std::string without_trailing_blanks(const std::string& text);

// Opens the error log kolvex_error.log of the engine directory on
// e.io->errlog: the first call of a run creates it and writes the banner into
// it, later calls append. Leaves the log closed when it cannot be located or
// opened (e.io->errlog_failed is then set).
void OPEN_ERROR_LOG(Engine& e);

// Name of the error log in the engine directory.
inline constexpr const char* kErrorLogName = "kolvex_error.log";

// At most this many characters of a message reach the print file and the log;
// the box shows it whole.
inline constexpr std::size_t kMessageWidth = 100;

}  // namespace kolvex
