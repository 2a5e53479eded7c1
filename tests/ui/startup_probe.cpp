// A tiny program on the application frame, for the start-up tests that need a real process
// and its exit code. The first argument says what goes wrong:
//   engine       the data module's table opens on an alias that is not defined (fatal)
//   exception    the data module's constructor throws a std::exception (fatal)
//   handler      the main window's creation handler fails (shown; start-up goes on)
// Every window says on stderr when it is shown, and the program which style it runs in. Without
// a fatal error the main window closes itself once the event loop runs. The program chooses
// the classic style as the real programs do.
#include "database/table.h"
#include "ui/application.h"
#include "ui/classic_style.h"
#include "ui/data_module.h"

#include <QApplication>
#include <QStyle>
#include <QTimer>
#include <cstdio>
#include <stdexcept>

namespace {

QString g_mode;

class TForm1 : public QWidget {
public:
    TForm1() { setObjectName(QStringLiteral("Form1")); }
    void FormCreate() {
        if (g_mode == QLatin1String("handler")) throw std::runtime_error("creation handler failed");
    }

protected:
    void showEvent(QShowEvent*) override {
        std::fprintf(stderr, "shown %s\n", qPrintable(objectName()));
        QTimer::singleShot(0, this, &QWidget::close);
    }
};

class TDM1 : public zachet::ui::DataModule {
public:
    TDM1() {
        auto* table = view<zachet::db::Table>(QStringLiteral("Table1"), QStringLiteral("db"));
        table->setTableName(QStringLiteral("que.db"));
        if (g_mode == QLatin1String("engine")) table->open();
        if (g_mode == QLatin1String("exception"))
            throw std::runtime_error("no memory for the module");
    }
};

TForm1* Form1 = nullptr;
TDM1* DM1 = nullptr;

}  // namespace

int main(int argc, char* argv[]) {
    zachet::ui::chooseClassicStyle();
    QApplication qt(argc, argv);
    std::fprintf(stderr, "style %s\n", QApplication::style()->metaObject()->className());
    g_mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    zachet::ui::Application app;
    app.createForm(Form1);
    app.createDataModule(DM1);
    return app.run();
}
