// The baseline of the start-up benchmarks: a Qt program that shows one empty window and ends
// once that window has been painted for the first time, as the start-up probe does; with
// --stay it keeps the window until it is killed, as the programs do (bench_startup).
#include "ui/first_paint.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    QWidget window;
    window.resize(286, 188);
    if (!QCoreApplication::arguments().contains(QStringLiteral("--stay")))
        zachet::ui::atFirstPaint(&window, &QCoreApplication::quit);
    window.show();
    return QApplication::exec();
}
