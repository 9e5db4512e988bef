// Choice of the message boxes and their plain-text form on standard error.
#include "services/boxes.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "services/messages.h"

namespace kolvex {

namespace {

void to_stderr(const BoxTexts& kind, const std::string& text) {
    std::cerr << kBoxTitle << ": " << kind.heading << "\n    " << text << "\n    " << kind.footer << '\n';
    std::cerr.flush();
}

#ifdef KOLVEX_HAVE_QT
// Modal windows; a box that cannot be shown leaves its text on standard error.
class WindowBoxes : public MessageBoxes {
public:
    void warning(const std::string& text) override { show(kWarningBox, text); }
    void error(const std::string& text) override { show(kErrorBox, text); }

private:
    static void show(const BoxTexts& kind, const std::string& text) {
        if (!show_modal_box(kind, text)) to_stderr(kind, text);
    }
};
#endif

bool set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

}  // namespace

namespace {

// Every descriptor above standard error closed: the files, pipes and locks
// of the run (the lock file's, the temporary files', a folder's commit
// lock) stay the run's alone. Where the system cannot close a range at
// once, each descriptor up to the process's limit.
void close_inherited_descriptors() {
    if (::close_range(3, ~0U, 0) == 0) return;
    const long limit = ::sysconf(_SC_OPEN_MAX);
    for (long fd = 3; fd < (limit > 0 ? limit : 1024); ++fd) ::close(int(fd));
}

}  // namespace

pid_t start_window_process() {
    const pid_t child = ::fork();
    if (child == 0) {
        close_inherited_descriptors();
        sigset_t none;
        sigemptyset(&none);
        pthread_sigmask(SIG_SETMASK, &none, nullptr);
    }
    return child;
}

void StderrBoxes::warning(const std::string& text) { to_stderr(kWarningBox, text); }
void StderrBoxes::error(const std::string& text) { to_stderr(kErrorBox, text); }

bool display_available() { return set("DISPLAY") || set("WAYLAND_DISPLAY"); }

std::unique_ptr<MessageBoxes> make_message_boxes() {
#ifdef KOLVEX_HAVE_QT
    if (display_available()) return std::make_unique<WindowBoxes>();
#endif
    return std::make_unique<StderrBoxes>();
}

void ERRORBOX(Engine& e, const std::string& text) { e.boxes->error(without_trailing_blanks(text)); }
void WARNINGBOX(Engine& e, const std::string& text) { e.boxes->warning(without_trailing_blanks(text)); }

}  // namespace kolvex
