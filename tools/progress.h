// Progress of a long fill, one counter per table.
//
// On a terminal the counter is redrawn in place ("que.db: 12/50"); in a pipe or a log only the
// final line is written, so that scripts and tests read one line per table.
#pragma once

#include <QString>

namespace zachet::admin {

class Progress {
public:
    Progress(QString label, int total);
    void step();    // one more unit done
    void finish();  // "<label>: <total> rows"

private:
    QString m_label;
    int m_total;
    int m_done = 0;
    bool m_live;
};

}  // namespace zachet::admin
