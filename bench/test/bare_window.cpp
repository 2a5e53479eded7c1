// The baseline of the start-up benchmark: a Qt program that shows one empty window and ends
// as soon as its event loop runs, as the start-up probe does.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    QWidget window;
    window.resize(286, 188);
    window.show();
    QTimer::singleShot(0, &qt, &QCoreApplication::quit);
    return QApplication::exec();
}
