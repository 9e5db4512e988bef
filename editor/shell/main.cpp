// kolvexgui: the experiment editor and launcher of the absorption correction.
#include <QApplication>

#include "kit/qt_kit.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kolvex::gui::QtKit kit;
    kolvex::gui::Editor editor(kit);
    kolvex::gui::EDITOR_MAIN(editor);
    return 0;
}
