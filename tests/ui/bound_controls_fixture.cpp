/*
 * Builds a window of data-bound controls over a two-row in-memory table and takes it down again.
 * Values pass from the table through the dataset and the data source to the controls, which are
 * bound by field name before the dataset is opened. tearDown() releases the chain from the window
 * end.
 */
#include "bound_controls_fixture.h"

#include "ui/application_title.h"
#include "ui/data_label.h"
#include "ui/data_text_block.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

namespace zachet::testing {

namespace {

using db::FieldType;

QList<db::FieldDef> fields() {
    return {{QStringLiteral("Id"), FieldType::AutoInc, 0, true},
            {QStringLiteral("Name"), FieldType::Text, 25},
            {QStringLiteral("Q"), FieldType::Memo},
            {QStringLiteral("B1"), FieldType::Text, 1},
            {QStringLiteral("Nom"), FieldType::Number, 0, true},
            {QStringLiteral("Score"), FieldType::Number},
            {QStringLiteral("Code"), FieldType::Text, 10, true},
            {QStringLiteral("Note"), FieldType::Memo, 0, true}};
}

// Values follow the order of fields(). Score is null in the first row and B1 in the second, so
// both filled and empty fields can be shown.
QVector<QVector<QVariant>> rows() {
    return {{qint64(1), "abc", "abc", "5", 1.0, QVariant(), "abc", "abc"},
            {qint64(2), "second", "second question", QVariant(), 2.0, 4.5, "xyz", "xyz"}};
}

}  // namespace

void BoundControlsFixture::setUp() {
    ui::setApplicationTitle(QStringLiteral("Examiner"));
    boxes = std::make_unique<RecordingPresenter>();
    table = std::make_shared<MemoryTable>();
    table->rows = rows();
    view = std::make_unique<MemoryDataset>(fields(), table);
    view->setObjectName(QStringLiteral("Table1"));
    source = std::make_unique<ui::DataSource>();
    source->setDataSet(view.get());
    window = std::make_unique<QWidget>();
    window->resize(400, 300);
    auto* plain = new QLineEdit(window.get());
    plain->setObjectName(QStringLiteral("Other"));
    bind<ui::DataEdit>(QStringLiteral("DBEdit1"), QStringLiteral("Name"))->move(0, 30);
    bind<ui::DataMemo>(QStringLiteral("DBMemo1"), QStringLiteral("Q"))->move(0, 60);
    bind<ui::DataEdit>(QStringLiteral("DBEdit2"), QStringLiteral("B1"))->move(0, 160);
    bind<ui::DataEdit>(QStringLiteral("DBEdit3"), QStringLiteral("Nom"))->move(0, 190);
    bind<ui::DataEdit>(QStringLiteral("DBEdit4"), QStringLiteral("Score"))->move(0, 220);
    bind<ui::DataLabel>(QStringLiteral("DBText1"), QStringLiteral("Name"))->move(200, 30);
    bind<ui::DataTextBlock>(QStringLiteral("DBMemo2"), QStringLiteral("Q"))
        ->setGeometry(250, 200, 140, 41);
    view->open();
    window->show();
    QApplication::setActiveWindow(window.get());
    // Keyboard focus needs an active window; on failure QVERIFY leaves setUp() at once.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // Gives the clipboard known contents, whatever was there before.
    QGuiApplication::clipboard()->setText(QStringLiteral("zz"));
}

// The order matters: the controls use the source, and the source holds a plain pointer to the
// dataset.
void BoundControlsFixture::tearDown() {
    window.reset();
    source.reset();
    view.reset();
    boxes.reset();
    ui::setApplicationTitle(QString());
}

// Puts the cursor after the last character with nothing selected, so typed text is appended. Other
// widgets only receive focus.
void BoundControlsFixture::focusAtEnd(QWidget* w) {
    w->setFocus(Qt::OtherFocusReason);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->end(false);
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->moveCursor(QTextCursor::End);
}

}  // namespace zachet::testing
