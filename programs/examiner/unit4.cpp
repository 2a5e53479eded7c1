#include "programs/examiner/unit4.h"

namespace zachet::examiner {

TDM1* DM1 = nullptr;

namespace {

// The views name the alias directly: the examiner program has no connection component.
const QString kAlias = QStringLiteral("db");

// The question bank's fields as the window may change them: never its key or the number.
QList<db::FieldDef> questionFields() {
    QList<db::FieldDef> fields = db::questionBankTable().fields;
    for (db::FieldDef& f : fields)
        if (f.name == QLatin1String("Id") || f.name == QLatin1String("Nom")) f.readOnly = true;
    return fields;
}

// The eight journal columns the results sheet prints, typed as the journal declares them.
QList<db::FieldDef> sheetFields() {
    static const QStringList names{"Fam", "Im", "Otch", "Grupp", "Date", "Summ", "Itog", "Prim"};
    QList<db::FieldDef> fields;
    for (const QString& name : names)
        for (const db::FieldDef& f : db::resultsJournalTable().fields)
            if (f.name == name) fields << f;
    return fields;
}

}  // namespace

TDM1::TDM1(QObject* parent) : ui::DataModule(parent) {
    setObjectName(QStringLiteral("DM1"));

    Table1 = view<db::Table>(QStringLiteral("Table1"), kAlias);
    Table1->setTableName(QStringLiteral("que.db"));
    Table1->addFields(questionFields());
    DS1 = dataSource(QStringLiteral("DS1"), Table1);
    DS1->setAutoEdit(true);

    Table2 = view<db::Table>(QStringLiteral("Table2"), kAlias);
    Table2->setTableName(QStringLiteral("test.DB"));
    Table2->addFields(db::resultsJournalTable().fields);

    Q46 = view<db::Query>(QStringLiteral("Q46"), kAlias);
    Q46->setSql({
        QStringLiteral("SELECT Test.Fam, Test.Im, Test.Otch, Test.Grupp, Test.\"Date\", Test.Summ, "
                       "Test.Itog, Test.Prim"),
        QStringLiteral("FROM \"test.DB\" Test"),
        QStringLiteral("ORDER BY Test.Fam"),
    });
    Q46->addFields(sheetFields());
    DataSource46 = dataSource(QStringLiteral("DataSource46"), Q46);

    Table1->open();
}

}  // namespace zachet::examiner
