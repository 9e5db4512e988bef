// The modal warning and fatal-error windows (Qt Widgets).
//
// The window is shown by a child process, so that a display that cannot be
// reached (Qt ends the process then) costs only the window, never the run:
// the engine waits for the child, and falls back to standard error when the
// child did not end normally. The child creates its QApplication only when a
// box is shown and leaves with _exit, so it flushes none of the engine's files.
#include "services/boxes.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>
#include <cerrno>
#include <cstdio>
#include <iostream>

namespace kolvex {

namespace {

QLabel* centred(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

[[noreturn]] void show_in_child(const BoxTexts& kind, const std::string& text) {
    static int argc = 1;
    static char name[] = "kolvex";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    QDialog box;
    box.setWindowTitle(kBoxTitle);
    box.setModal(true);
    auto* layout = new QVBoxLayout(&box);

    auto* icon = new QLabel(&box);
    bool fatal = &kind == &kErrorBox;
    icon->setPixmap(box.style()
                        ->standardIcon(fatal ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxWarning)
                        .pixmap(32, 32));
    layout->addWidget(icon, 0, Qt::AlignLeft);
    layout->addWidget(centred(kind.heading, &box));
    QLabel* message = centred(QString::fromLocal8Bit(text.c_str()), &box);
    message->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    message->setMinimumSize(360, 60);
    layout->addWidget(message);
    layout->addWidget(centred(kind.footer, &box));
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(ok, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(ok);

    box.exec();
    _exit(0);
}

}  // namespace

bool show_modal_box(const BoxTexts& kind, const std::string& text) {
    std::fflush(nullptr);
    std::cerr.flush();
    const pid_t child = start_window_process();
    if (child < 0) return false;
    if (child == 0) show_in_child(kind, text);
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace kolvex
