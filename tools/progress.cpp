#include "tools/progress.h"

#include "tools/console.h"

namespace zachet::admin {

Progress::Progress(QString label, int total)
    : m_label(std::move(label)), m_total(total), m_live(stdoutIsTerminal()) {}

void Progress::step() {
    ++m_done;
    if (m_live) out() << '\r' << m_label << ": " << m_done << '/' << m_total << Qt::flush;
}

void Progress::finish() {
    if (m_live) out() << '\r';
    out() << m_label << ": " << m_done << " rows" << Qt::endl;
}

}  // namespace zachet::admin
