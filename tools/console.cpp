/*
 * Both streams are built on first use and then shared; the terminal test asks stdout's own
 * descriptor.
 */
#include "tools/console.h"

#include <cstdio>
#include <unistd.h>

namespace zachet::admin {

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

bool stdoutIsTerminal() { return isatty(fileno(stdout)) == 1; }

}  // namespace zachet::admin
