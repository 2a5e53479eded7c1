#include "examiner/unit4.h"

namespace zachet::examiner {

TDM1* DM1 = nullptr;

namespace {

// The views name the alias directly: the examiner program has no connection component.
constexpr char kAlias[] = "db";

template <class View>
View* makeView(QObject* owner, const char* name) {
    auto* view = new View(owner);
    view->setObjectName(QString::fromLatin1(name));
    view->setDatabaseName(QString::fromLatin1(kAlias));
    return view;
}

ui::DataSource* makeSource(QObject* owner, const char* name, db::Dataset* view) {
    auto* source = new ui::DataSource(owner);
    source->setObjectName(QString::fromLatin1(name));
    source->setDataSet(view);
    return source;
}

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

    Table1 = makeView<db::Table>(this, "Table1");
    Table1->setTableName(QStringLiteral("que.db"));
    Table1->addFields(questionFields());
    DS1 = makeSource(this, "DS1", Table1);
    DS1->setAutoEdit(true);

    Table2 = makeView<db::Table>(this, "Table2");
    Table2->setTableName(QStringLiteral("test.DB"));
    Table2->addFields(db::resultsJournalTable().fields);

    Q46 = makeView<db::Query>(this, "Q46");
    Q46->setSql({
        QStringLiteral("SELECT Test.Fam, Test.Im, Test.Otch, Test.Grupp, Test.\"Date\", Test.Summ, "
                       "Test.Itog, Test.Prim"),
        QStringLiteral("FROM \"test.DB\" Test"),
        QStringLiteral("ORDER BY Test.Fam"),
    });
    Q46->addFields(sheetFields());
    DataSource46 = makeSource(this, "DataSource46", Q46);

    Table1->open();
}

}  // namespace zachet::examiner
