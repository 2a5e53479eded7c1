// The examiner program's main block, shared by main.cpp and the tests that drive the program.
#pragma once

namespace zachet::ui {
class Application;
}

namespace zachet::examiner {

// Creates, hidden and in this order, the examiner window Form2 (the main window), the data
// module DM1 (which opens the question bank; Form2's controls are bound to it as soon as it
// exists) and the results sheet report QR3. When DM1 cannot be built the frame has shown the
// fatal start-up box and nothing after it is created; app.run() then returns 1.
// The program sets no title of its own.
void createProgram(ui::Application& app);

}  // namespace zachet::examiner
