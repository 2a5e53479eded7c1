// The program's title: the caption of the standard error box and the name of the program in
// the window system.
//
// A program may set it once at start-up ("Тест"). Until it does, the title is made from the
// executable's file name: without its extension, first letter upper case, the rest lower case
// ("examiner" gives "Examiner").
#pragma once

#include <QString>

namespace zachet::ui {

// The title set by setApplicationTitle(), else the one made from the running executable.
QString applicationTitle();
// An empty title goes back to the one made from the executable.
void setApplicationTitle(const QString& title);

// The title that the executable at `path` has when the program sets none.
QString titleFromExecutable(const QString& path);

}  // namespace zachet::ui
