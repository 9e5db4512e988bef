// Support for the tests that draw real Qt windows off screen: the one
// application object of the test program, and screenshots kept as artefacts
// in the build tree.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <string>

namespace kolvex::gui {

inline QApplication& application() {
    // Off screen: no display is needed, and nothing may reach a real modal box.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "editor_tests";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: destroying it among the static objects at exit is unsafe.
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        // A window run modally (a box, a file chooser, a viewer) waits for a user the
        // test does not have: the test fails and the window is closed instead of hanging.
        auto* guard = new QTimer(a);
        QObject::connect(guard, &QTimer::timeout, [] {
            if (QThread::currentThread()->loopLevel() == 0) return;  // no window runs modally
            QWidget* modal = QApplication::activeModalWidget();
            ADD_FAILURE() << "a window ran modally in a test: \""
                          << (modal ? modal->windowTitle().toStdString() : std::string()) << "\"";
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->done(QDialog::Rejected);
        });
        guard->start(200);
        return a;
    }();
    return *app;
}

inline std::string save_screenshot(QWidget* w, const std::string& name) {
    std::filesystem::create_directories(KOLVEX_EDITOR_ARTEFACT_DIR);
    const std::string path = std::string(KOLVEX_EDITOR_ARTEFACT_DIR) + "/" + name;
    w->grab().save(QString::fromStdString(path));
    return path;
}

}  // namespace kolvex::gui
