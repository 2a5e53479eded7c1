// The test program's main block without its event loop: the title and the windows and data
// module in their order. main.cpp runs it; tests and benchmarks build the same program with it.
#pragma once

#include "ui/application.h"

namespace zachet::testprogram {

// Sets the title "Тест" and creates, hidden, Form4 (the main window), DM1, Form2 and Form5.
// When DM1 cannot connect, start-up stops there and app.run() returns 1 without a window.
void createProgram(ui::Application& app);

}  // namespace zachet::testprogram
