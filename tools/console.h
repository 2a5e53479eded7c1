// The tool's two output streams, shared by every command so that nothing is printed twice
// through different buffers.
#pragma once

#include <QTextStream>

namespace zachet::admin {

QTextStream& out();  // stdout: reports and listings
QTextStream& err();  // stderr: errors, one line each
bool stdoutIsTerminal();

}  // namespace zachet::admin
