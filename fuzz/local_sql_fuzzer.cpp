// The local SQL parser over any text: it either gives a plan that keeps the form's promises or
// refuses with a DatabaseError; nothing else (a crash, another exception, a sanitizer report).
#include "database/error.h"
#include "database/sql/local_sql.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace zachet::db;

namespace {

void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "local SQL plan: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList parameters = sql::parameterNames(text);
    try {
        const sql::SelectStatement plan = sql::parseSelect(text);
        require(!plan.table.isEmpty(), "no table");
        require(plan.allColumns == plan.columns.isEmpty(), "both '*' and columns, or neither");
        for (const sql::ColumnRef& column : plan.columns)
            require(!column.name.isEmpty(), "a column without a name");
        if (plan.where) {
            require(!plan.where->column.name.isEmpty(), "a condition without a column");
            require(plan.where->parameter.isEmpty() != plan.where->literal.isNull(),
                    "a condition with both a parameter and a literal, or neither");
            if (!plan.where->parameter.isEmpty())
                require(parameters.contains(plan.where->parameter),
                        "the condition's parameter is missing from parameterNames()");
        }
        if (plan.orderBy)
            require(!plan.orderBy->column.name.isEmpty(), "an order without a column");
    } catch (const DatabaseError&) {
        // Refused, as it should be for a text outside the form.
    }
    return 0;
}
