// The application frame: what every program's main block does with its windows.
//
//   QApplication qt(argc, argv);
//   ui::Application app;
//   ui::setApplicationTitle(QStringLiteral("Тест"));
//   app.createForm(Form4);        // the first window created: the main window
//   app.createDataModule(DM1);
//   app.createForm(Form2);
//   return app.run();
//
// While the frame exists, the application's font is the windows' default font (fonts.h), so
// that menus and message boxes are in it too, as on the system the windows were drawn for, and
// the hundreds of controls of a window in that font have nothing of their own to work out.
// Qt's own texts (file dialogs, edit menus) are in Russian while it exists (qt_translation.h).
//
// Everything is created hidden, in the order of the calls. A class's creation handler (a
// public FormCreate() or DataModuleCreate()) runs right after its constructor, with the
// instance variable already set, through the guard: an error there is shown in the standard
// error box and start-up goes on. An error that escapes a constructor (a connection or a table
// opened while a data module is built) is fatal: the fatal start-up box is shown, nothing more
// is created, and run() destroys what was made and returns 1 without showing any window.
//
// run() shows the main window alone and processes events until the main window closes; an
// accepted close of the main window ends the program even while other windows are open.
// Then every window and data module is destroyed, in the reverse order of creation, and the
// instance variables are set to nullptr. The frame owns all it created.
#pragma once

#include "ui/guard.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <concepts>
#include <functional>
#include <memory>
#include <vector>

namespace zachet::ui {

class Application : public QObject {
    Q_OBJECT
public:
    // Needs the QApplication to exist already.
    Application();
    ~Application() override;

    template <std::derived_from<QObject> T>
    T* createForm(T*& instance) {
        return create(instance);
    }
    template <std::derived_from<QObject> T>
    T* createDataModule(T*& instance) {
        return create(instance);
    }

    // The first window created; nullptr before.
    QWidget* mainWindow() const { return m_mainWindow; }
    // True once an error escaped start-up.
    bool startFailed() const { return m_startFailed; }

    // Shows the main window and runs the event loop; returns the program's exit code (1 after a
    // failed start-up). Destroys everything created, in either case.
    int run();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Created {
        std::unique_ptr<QObject> object;
        std::function<void()> forget;  // sets the program's instance variable to nullptr
    };

    template <typename T>
    T* create(T*& instance) {
        instance = nullptr;
        if (m_startFailed) return nullptr;
        T* made = nullptr;
        if (!startUp([&] { made = new T(); })) return nullptr;
        instance = made;
        adopt(made, [&instance] { instance = nullptr; });
        if constexpr (requires { made->FormCreate(); }) runGuarded([made] { made->FormCreate(); });
        if constexpr (requires { made->DataModuleCreate(); })
            runGuarded([made] { made->DataModuleCreate(); });
        return made;
    }

    // Runs a step of start-up; an error that escapes it is shown in the fatal start-up box.
    bool startUp(const std::function<void()>& step);
    void adopt(QObject* object, std::function<void()> forget);
    void destroyAll();

    std::vector<Created> m_created;
    QPointer<QWidget> m_mainWindow;
    bool m_startFailed = false;
    bool m_mainWindowClosed = false;
    QFont m_previousFont;  // the application's font before the frame's
};

}  // namespace zachet::ui
