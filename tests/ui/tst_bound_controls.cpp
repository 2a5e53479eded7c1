// Data-aware controls over a view: what they show, which keystrokes begin Edit by themselves,
// read-only views, fields and controls, text limits, and when a control's text reaches the
// record.
#include "database/error.h"
#include "database/formats.h"
#include "memory_dataset.h"
#include "recording_presenter.h"
#include "refresh_counter.h"
#include "ui/application_title.h"
#include "ui/data_edit.h"
#include "ui/data_label.h"
#include "ui/data_memo.h"
#include "ui/data_source.h"
#include "ui/data_text_block.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>
#include <memory>

using namespace zachet;
using db::DatasetState;
using db::FieldType;

namespace {

// The number after the type is the text size in characters, and a trailing true makes the field
// read-only. Tests index table->rows by this order: Name is column 1, Q 2, B1 3, Score 5, Code 6
// and Note 7. Inserting a field in the middle shifts those numbers.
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

// The first row holds "abc" in Name, Q, Code and Note, so the keystroke tests can share one
// starting text across controls and fields. Score is null in the first row and B1 in the second,
// which covers controls showing an empty value.
QVector<QVector<QVariant>> rows() {
    return {{qint64(1), "abc", "abc", "5", 1.0, QVariant(), "abc", "abc"},
            {qint64(2), "second", "second question", QVariant(), 2.0, 4.5, "xyz", "xyz"}};
}

QWidget* target(QWidget* control) {
    // A memo takes its mouse events on its viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) return area->viewport();
    return control;
}

}  // namespace

// The fixture binds DBEdit1 and DBText1 to Name, DBMemo1 and DBMemo2 to Q, DBEdit2 to B1, DBEdit3
// to Nom and DBEdit4 to Score. "Other" is a plain line edit without a field, there to take the
// focus away.
class BoundControlsTest : public QObject {
    Q_OBJECT
    std::shared_ptr<testing::MemoryTable> table;
    std::unique_ptr<testing::MemoryDataset> view;
    std::unique_ptr<ui::DataSource> source;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<testing::RecordingPresenter> boxes;

    // Finds by object name and type; T may be a base such as QWidget when a test row names either
    // an edit or a memo. A missing control aborts the run through qFatal, so callers need no null
    // check.
    template <typename T>
    T* control(const QString& name) const {
        T* found = window->findChild<T*>(name);
        if (!found) qFatal("no control %s", qPrintable(name));
        return found;
    }
    ui::DataEdit* edit(const QString& name) const { return control<ui::DataEdit>(name); }
    ui::DataMemo* memo() const { return control<ui::DataMemo>(QStringLiteral("DBMemo1")); }
    QWidget* other() const { return control<QWidget>(QStringLiteral("Other")); }
    // Reads the view's current record, which can differ both from what a control shows and from
    // what table->rows stores. The tests use that difference to tell typed, written and posted
    // text apart.
    QString fieldText(const QString& name) const { return view->fieldByName(name).asString(); }

    // The window owns the control, so resetting the window in cleanup() deletes it. The object
    // name is what control() later searches for.
    template <typename T>
    T* bind(const QString& name, const QString& field) {
        auto* c = new T(window.get());
        c->setObjectName(name);
        c->setDataSource(source.get());
        c->setDataField(field);
        return c;
    }

    // Accepts a line edit or a plain text edit only; for another widget the second cast yields
    // null and the call would crash.
    static QString textOf(QWidget* w) {
        if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
        return qobject_cast<QPlainTextEdit*>(w)->toPlainText();
    }

    // Focuses `w` with its cursor at the end of its text.
    static void focusAtEnd(QWidget* w) {
        // The cursor is placed after the focus is set, so whatever the focus change does to cursor
        // or selection cannot decide where the key acts.
        w->setFocus(Qt::OtherFocusReason);
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->end(false);
        if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->moveCursor(QTextCursor::End);
    }

    // Presses the key of the current row of keystrokes_data() in `w`, its cursor at the end.
    static void pressRowsKey(QWidget* w) {
        // QFETCH reads the row of the test function now running, so this helper works only in
        // tests whose data comes from keystrokes_data().
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        focusAtEnd(w);
        // The text is passed separately from the key code, so a row decides exactly what the event
        // carries: "ж" for a Cyrillic key, "\r" for Enter, nothing for Ctrl+V.
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
    }

    // The menu opens as a popup and the event returns while it is still up, so it can be picked up
    // as the active popup. The result is null if no menu opened, and the caller has to close it.
    static QMenu* openContextMenu(QWidget* w) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                w->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(target(w), &event);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    // Matches the object names Qt gives the actions of its standard edit menus, which do not
    // depend on the language or shortcut shown in the item's text.
    static QAction* menuAction(QMenu* menu, const QString& name) {
        for (QAction* a : menu->actions())
            if (a->objectName() == name) return a;
        return nullptr;
    }

    // How many pixel rows lie between the first and the last row with text in them, in the
    // widget as painted on its ground; 0 when nothing is drawn.
    static int inkHeight(QWidget* w) {
        // The pixel in the top left corner is taken as the ground colour, so the text must not
        // reach that corner. With ink first in row 5 and last in row 14 the result is 14 - 5 + 1 =
        // 10.
        const QImage image = w->grab().toImage();
        const QRgb ground = image.pixel(0, 0);
        int first = -1, last = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != ground) {
                    if (first < 0) first = y;
                    last = y;
                    // One differing pixel is enough to count the row, so the rest of it need not
                    // be read.
                    break;
                }
        return first < 0 ? 0 : last - first + 1;
    }

private slots:
    // Builds from the store outwards: table, view, source, then controls. The view is opened only
    // after the controls are bound, so what they show at the start of a test has come to them
    // through the source.
    void init() {
        ui::setApplicationTitle(QStringLiteral("Examiner"));
        boxes = std::make_unique<testing::RecordingPresenter>();
        table = std::make_shared<testing::MemoryTable>();
        table->rows = rows();
        view = std::make_unique<testing::MemoryDataset>(fields(), table);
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
        // Focus changes and their events need an active window. Without this wait, tests that move
        // the focus would depend on the window system's timing.
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // Known clipboard text gives paste a fixed result: "abc" with the cursor at its end
        // becomes "abczz".
        QGuiApplication::clipboard()->setText(QStringLiteral("zz"));
    }

    // Takes things down in the reverse order of init(), controls before source and source before
    // view. The test in which controls outlive both does its own resets first; resetting an empty
    // pointer again does nothing.
    void cleanup() {
        window.reset();
        source.reset();
        view.reset();
        boxes.reset();
        ui::setApplicationTitle(QString());
    }

    void showsTheCurrentRowAndFollowsEveryMove() {
        auto* label = control<ui::DataLabel>(QStringLiteral("DBText1"));
        edit(QStringLiteral("DBEdit1"))->hide();  // a hidden control keeps its text in step too
        auto* block = control<ui::DataTextBlock>(QStringLiteral("DBMemo2"));
        block->hide();
        // The order here is the order of the expected lists below: Name, Q, B1, Nom and Score in
        // the editable controls, then Name in the label and Q in the text block.
        const auto shown = [&] {
            return QStringList{edit(QStringLiteral("DBEdit1"))->text(),
                               memo()->toPlainText(),
                               edit(QStringLiteral("DBEdit2"))->text(),
                               edit(QStringLiteral("DBEdit3"))->text(),
                               edit(QStringLiteral("DBEdit4"))->text(),
                               label->text(),
                               block->text()};
        };
        QCOMPARE(shown(), (QStringList{"abc", "abc", "5", "1", "", "abc", "abc"}));
        view->next();
        // The expected text for 4.5 comes from the formatting function itself, so the test does
        // not fix how a fraction is written. The null B1 shows as empty text.
        QCOMPARE(shown(), (QStringList{"second", "second question", "", "2",
                                       db::generalNumberText(4.5), "second", "second question"}));
        view->prior();
        QCOMPARE(shown().first(), QStringLiteral("abc"));
        view->last();
        QCOMPARE(shown().first(), QStringLiteral("second"));
        // A new record starts blank in each control. Cancelling it returns to the row the view
        // stood on before, the second one.
        view->insert();
        QCOMPARE(shown(), (QStringList{"", "", "", "", "", "", ""}));
        view->cancel();
        QCOMPARE(shown().first(), QStringLiteral("second"));
        view->close();
        QCOMPARE(shown(), (QStringList{"", "", "", "", "", "", ""}));
        view->open();
        QCOMPARE(shown().first(), QStringLiteral("abc"));
    }

    void showsAFieldTheProgramSets() {
        auto* name = edit(QStringLiteral("DBEdit1"));
        name->hide();
        // Setting a field needs the view in Edit. Nothing is posted here, so the controls must be
        // following the record being edited and not the stored row.
        view->edit();
        view->fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("set by the program"));
        view->fieldByName(QStringLiteral("Q")).setAsString(QStringLiteral("set too"));
        QCOMPARE(name->text(), QStringLiteral("set by the program"));
        QCOMPARE(control<ui::DataLabel>(QStringLiteral("DBText1"))->text(),
                 QStringLiteral("set by the program"));
        QCOMPARE(control<ui::DataTextBlock>(QStringLiteral("DBMemo2"))->text(),
                 QStringLiteral("set too"));
    }

    // The text block is plain text on its parent's ground: it wraps a text that does not fit
    // its width onto further lines, between words or, for a word too long for a line, inside
    // it; it takes no focus and no keys, so nothing in it can change the record.
    void textBlockWrapsAndNeverEdits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wraps");
        QTest::newRow("fits one line") << "Ag" << false;
        QTest::newRow("words") << "Какой химический символ у золота?" << true;
        QTest::newRow("one long word") << "Водородосодержащиесоединения" << true;
    }
    void textBlockWrapsAndNeverEdits() {
        QFETCH(QString, text);
        QFETCH(bool, wraps);
        auto* block = control<ui::DataTextBlock>(QStringLiteral("DBMemo2"));
        // Narrow enough that both long samples need more than one line, while "Ag" fits on one.
        block->resize(120, 41);
        view->edit();
        view->fieldByName(QStringLiteral("Q")).setAsString(text);
        const int ink = inkHeight(block);
        QVERIFY(ink > 0);
        // Ink on a single line stays within the font's line height, so a taller span proves a
        // second line. "Ag" has both a capital and a descender, which makes it a fair sample of
        // one line.
        QCOMPARE(ink > block->fontMetrics().height(), wraps);
        QCOMPARE(block->focusPolicy(), Qt::NoFocus);
        // The test sends the key straight to the widget, past the focus policy, so this also
        // covers a key that arrives without focus.
        QTest::keyClicks(block, QStringLiteral("x"));
        QCOMPARE(fieldText(QStringLiteral("Q")), text);
        QCOMPARE(block->text(), text);
    }

    // Each row gives the control, the key event, whether the view must enter Edit, and the
    // control's text afterwards, starting from "abc" with the cursor at the end. Three tests share
    // these rows; the two read-only ones ignore the last two columns.
    void keystrokes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("beginsEdit");
        QTest::addColumn<QString>("after");
        const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
        const int alt = Qt::AltModifier;
        struct Row {
            const char* tag;
            int key;
            int modifiers;
            QString text;
            bool begins;
            QString after;
        };
        // Beginning Edit does not depend on the text really changing: Delete at the end of the
        // text and Ctrl+X without a selection begin it and still leave "abc". Alt+X shows the
        // reverse, carrying the text "x" but neither typing it nor beginning Edit.
        const QList<Row> both = {
            {"letter", Qt::Key_X, none, "x", true, "abcx"},
            {"capital letter", Qt::Key_X, shift, "X", true, "abcX"},
            {"cyrillic letter", 0x0416, none, "ж", true, "abcж"},
            {"digit", Qt::Key_5, none, "5", true, "abc5"},
            {"space", Qt::Key_Space, none, " ", true, "abc "},
            {"Backspace", Qt::Key_Backspace, none, "", true, "ab"},
            {"Delete", Qt::Key_Delete, none, "", true, "abc"},
            {"Shift+Delete", Qt::Key_Delete, shift, "", true, "abc"},
            {"Ctrl+V", Qt::Key_V, ctrl, "", true, "abczz"},
            {"Shift+Insert", Qt::Key_Insert, shift, "", true, "abczz"},
            {"Ctrl+X", Qt::Key_X, ctrl, "", true, "abc"},
            {"Left", Qt::Key_Left, none, "", false, "abc"},
            {"Home", Qt::Key_Home, none, "", false, "abc"},
            {"Shift+Home", Qt::Key_Home, shift, "", false, "abc"},
            {"Up", Qt::Key_Up, none, "", false, "abc"},
            {"Ctrl+C", Qt::Key_C, ctrl, "", false, "abc"},
            {"Ctrl+A", Qt::Key_A, ctrl, "", false, "abc"},
            {"Ctrl+Z", Qt::Key_Z, ctrl, "", false, "abc"},
            {"Alt+X", Qt::Key_X, alt, "x", false, "abc"},
            {"Insert", Qt::Key_Insert, none, "", false, "abc"},
            {"F2", Qt::Key_F2, none, "", false, "abc"},
            {"Escape", Qt::Key_Escape, none, "", false, "abc"},
            {"Tab", Qt::Key_Tab, none, "", false, "abc"},
        };
        // Enter is listed apart because the controls differ: a line edit has no second line, so
        // the key changes nothing, while in a memo it inserts a line break and therefore begins
        // Edit.
        const QList<Row> editOnly = {{"Enter", Qt::Key_Return, none, "\r", false, "abc"}};
        const QList<Row> memoOnly = {
            {"Enter", Qt::Key_Return, none, "\r", true, "abc\n"},
            {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", true, "abc\n"},
            {"Ctrl+Enter", Qt::Key_Return, ctrl, "", true, "abc\n"},
            {"Shift+Enter", Qt::Key_Return, shift, "\r", true, "abc\n"},
        };
        // Puts the control's name before the tag, as in "DBMemo1 Enter", so the same key has a
        // distinct row name for each control.
        const auto add = [](const char* name, const QList<Row>& list) {
            for (const Row& r : list)
                QTest::addRow("%s %s", name, r.tag) << QString::fromLatin1(name) << r.key
                                                    << r.modifiers << r.text << r.begins << r.after;
        };
        add("DBEdit1", both);
        add("DBEdit1", editOnly);
        add("DBMemo1", both);
        add("DBMemo1", memoOnly);
    }

    // Typing into a control of a view in browse mode: exactly the keys that change text begin
    // Edit, and the change then takes effect; the record gets the text only later.
    void keystrokes() {
        QFETCH(QString, name);
        QFETCH(bool, beginsEdit);
        QFETCH(QString, after);
        QWidget* c = control<QWidget>(name);
        pressRowsKey(c);
        QCOMPARE(view->state(), beginsEdit ? DatasetState::Edit : DatasetState::Browse);
        QCOMPARE(textOf(c), after);
        // The control already shows the new text, but the record must still hold "abc": the text
        // is written when the focus leaves or the view posts, not at each key.
        QCOMPARE(fieldText(name == QLatin1String("DBEdit1") ? "Name" : "Q"), QStringLiteral("abc"));
        QVERIFY(boxes->boxes.isEmpty());
    }

    // A view that cannot be modified: no key begins Edit, none changes the text, nothing is said.
    void keystrokesOnReadOnlyView_data() { keystrokes_data(); }
    void keystrokesOnReadOnlyView() {
        QFETCH(QString, name);
        // Switched off after init() has opened the view and before the first key, so the controls
        // were bound and filled while the table could still be modified.
        table->modifiable = false;
        QWidget* c = control<QWidget>(name);
        pressRowsKey(c);
        QCOMPARE(view->state(), DatasetState::Browse);
        QCOMPARE(textOf(c), QStringLiteral("abc"));
        QVERIFY(boxes->boxes.isEmpty());
    }

    // A control bound to a read-only field cannot change, even while the view is being edited.
    void keystrokesOnReadOnlyField_data() { keystrokes_data(); }
    void keystrokesOnReadOnlyField() {
        QFETCH(QString, name);
        // Code and Note are read-only and also hold "abc" in the first row, so rebinding keeps the
        // starting text the shared rows expect.
        const QString field = name == QLatin1String("DBEdit1") ? "Code" : "Note";
        QWidget* c = control<QWidget>(name);
        if (auto* e = qobject_cast<ui::DataEdit*>(c)) e->setDataField(field);
        if (auto* m = qobject_cast<ui::DataMemo*>(c)) m->setDataField(field);
        // With the view already in Edit, its mode no longer stops the key; only the field's
        // read-only flag is left to do so.
        view->edit();
        pressRowsKey(c);
        QCOMPARE(textOf(c), QStringLiteral("abc"));
        // Leaving the control and posting are the two moments when a control's text is written, so
        // a change that slipped through would show up in the stored row.
        other()->setFocus();
        view->post();
        QCOMPARE(table->rows.at(0).at(name == QLatin1String("DBEdit1") ? 6 : 7).toString(),
                 QStringLiteral("abc"));
        QVERIFY(boxes->boxes.isEmpty());
    }

    // The read-only setting has to hold in both modes: in Browse the key must not begin Edit, and
    // in Edit neither typing nor pasting may alter the text. Taking it off works at once, without
    // leaving Edit.
    void readOnlyControlNeverChanges() {
        auto* name = edit(QStringLiteral("DBEdit1"));
        name->setReadOnly(true);
        focusAtEnd(name);
        QTest::keyClicks(name, QStringLiteral("x"));
        QCOMPARE(view->state(), DatasetState::Browse);
        view->edit();
        QTest::keyClicks(name, QStringLiteral("x"));
        QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(name->text(), QStringLiteral("abc"));
        name->setReadOnly(false);
        QTest::keyClicks(name, QStringLiteral("x"));
        QCOMPARE(name->text(), QStringLiteral("abcx"));
    }

    void noAutomaticEditWhenTheSourceForbidsIt() {
        source->setAutoEdit(false);
        auto* name = edit(QStringLiteral("DBEdit1"));
        focusAtEnd(name);
        QTest::keyClicks(name, QStringLiteral("x"));
        QCOMPARE(view->state(), DatasetState::Browse);
        QCOMPARE(name->text(), QStringLiteral("abc"));
        view->edit();  // typing works once the program begins Edit
        QTest::keyClicks(name, QStringLiteral("x"));
        QCOMPARE(name->text(), QStringLiteral("abcx"));
    }

    void rowLockedElsewhereIsShownAndTheKeyHasNoEffect() {
        // The lock is met only when the key tries to begin Edit. That attempt fails, one box tells
        // the user, and the letter that caused it is dropped, not typed into the control.
        table->lockedElsewhere = true;
        auto* name = edit(QStringLiteral("DBEdit1"));
        focusAtEnd(name);
        QTest::keyClicks(name, QStringLiteral("x"));
        QCOMPARE(view->state(), DatasetState::Browse);
        QCOMPARE(name->text(), QStringLiteral("abc"));
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("Record locked by another user.")});
    }

    void contextMenu_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("after");
        for (const char* name : {"DBEdit1", "DBMemo1"}) {
            QTest::addRow("%s paste", name) << name << "edit-paste"
                                            << "abczz";
            QTest::addRow("%s cut", name) << name << "edit-cut"
                                          << "";
            QTest::addRow("%s undo", name) << name << "edit-undo"
                                           << "abc";
        }
    }
    // Cut, paste and undo from the context menu begin Edit first, like the keys.
    void contextMenu() {
        QFETCH(QString, name);
        QFETCH(QString, action);
        QFETCH(QString, after);
        QWidget* c = control<QWidget>(name);
        focusAtEnd(c);
        // Posting returns the view to Browse, but the control must keep its undo history across
        // it. Undo then begins Edit again and turns "abcx" back into "abc".
        if (action == QLatin1String("edit-undo")) {
            // Something to undo in browse mode: a change typed and posted.
            QTest::keyClicks(c, QStringLiteral("x"));
            view->post();
            QCOMPARE(view->state(), DatasetState::Browse);
            QCOMPARE(textOf(c), QStringLiteral("abcx"));
        }
        // Cut needs a selection. The edit and the memo each have a selectAll slot but share no
        // base class that declares it, so it is called by name.
        if (action == QLatin1String("edit-cut")) QMetaObject::invokeMethod(c, "selectAll");
        QMenu* menu = openContextMenu(c);
        QVERIFY(menu);
        QAction* item = menuAction(menu, action);
        QVERIFY(item);
        QVERIFY(item->isEnabled());
        // Delete stays disabled even with text selected, as in the cut rows, so the menu offers no
        // change beyond undo, cut and paste.
        QVERIFY(!menuAction(menu, QStringLiteral("edit-delete"))->isEnabled());
        item->trigger();
        menu->close();
        QCOMPARE(view->state(), DatasetState::Edit);
        QCOMPARE(textOf(c), after);
        // The clipboard held "zz" from init(), so "abc" proves that the cut copied the selection
        // as well as removing it.
        if (action == QLatin1String("edit-cut"))
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("abc"));
    }

    void contextMenuOfAReadOnlyViewChangesNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("edit") << "DBEdit1";
        QTest::newRow("memo") << "DBMemo1";
    }
    void contextMenuOfAReadOnlyViewChangesNothing() {
        QFETCH(QString, name);
        // Set before the menu is opened, because the state of its items is read from the menu as
        // it was built.
        table->modifiable = false;
        QWidget* c = control<QWidget>(name);
        QMenu* menu = openContextMenu(c);
        QVERIFY(menu);
        for (const char* changing : {"edit-undo", "edit-cut", "edit-paste", "edit-delete"})
            QVERIFY2(!menuAction(menu, QLatin1String(changing))->isEnabled(), changing);
        QVERIFY(menuAction(menu, QStringLiteral("select-all"))->isEnabled());
        menuAction(menu, QStringLiteral("edit-paste"))->trigger();  // even if it were offered
        menu->close();
        QCOMPARE(textOf(c), QStringLiteral("abc"));
        QCOMPARE(view->state(), DatasetState::Browse);
        QVERIFY(boxes->boxes.isEmpty());
    }

    // Typing 26 letters and 4 digits into a field of 25 keeps the first 25, up to "y"; pasting 40
    // letters keeps 25 as well. Each input replaces a selection, so the old text takes no room.
    void textFieldLimitsTheEdit() {
        auto* name = edit(QStringLiteral("DBEdit1"));
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("abcdefghijklmnopqrstuvwxyz1234"));
        QCOMPARE(name->text(), QStringLiteral("abcdefghijklmnopqrstuvwxy"));
        name->selectAll();
        QGuiApplication::clipboard()->setText(QString(40, u'Ж'));
        QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(name->text(), QString(25, u'Ж'));

        auto* weight = edit(QStringLiteral("DBEdit2"));
        weight->setFocus();
        weight->selectAll();
        // The selected "5" gives way to the "7", which fills the single character, so the "8" is
        // refused.
        QTest::keyClicks(weight, QStringLiteral("78"));
        QCOMPARE(weight->text(), QStringLiteral("7"));
        // One post stores both edits: the text of Name was written when the focus moved on, and
        // that of B1 is still waiting in its control.
        view->post();
        QCOMPARE(table->rows.at(0).at(1).toString(), QString(25, u'Ж'));
        QCOMPARE(table->rows.at(0).at(3).toString(), QStringLiteral("7"));

        // A number field has no limit; rebinding takes the new field's size.
        QCOMPARE(edit(QStringLiteral("DBEdit4"))->characterLimit(), 0);
        // The limit belongs to the field and not to the control, so the edit that took 1 character
        // now takes 25.
        weight->setDataField(QStringLiteral("Name"));
        QCOMPARE(weight->characterLimit(), 25);
    }

    // The limit counts characters, as the field does: an emoji (two UTF-16 units) is one, and
    // is never split. What is typed or pasted past the limit goes, the rest of the text stays.
    void limitCountsCharacters_data() {
        const QString emoji = QStringLiteral("\U0001F600");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("cursor");   // where the change is made, -1: after selecting all
        QTest::addColumn<QString>("how");  // "key": one key event carrying the input, or "paste"
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("shown");
        QTest::newRow("emoji typed as one key into one character")
            << "DBEdit2" << 3 << -1 << "key" << emoji << emoji;
        QTest::newRow("two emoji pasted into one character")
            << "DBEdit2" << 3 << -1 << "paste" << emoji + emoji << emoji;
        // The input is 24 letters and 2 emoji, 26 characters against a limit of 25, so one emoji
        // goes. What stays is 25 characters but 26 UTF-16 units; a limit counted in units would
        // have cut the remaining emoji too.
        QTest::newRow("emoji pasted into the last character of 25")
            << "DBEdit1" << 1 << -1 << "paste" << QString(24, u'a') + emoji + emoji
            << QString(24, u'a') + emoji;
        // "abc" already uses 3 of the 25 characters, so 22 of the 30 pasted fit after the "a", and
        // "bc" is kept behind them.
        QTest::newRow("pasted in the middle keeps the text after the cursor")
            << "DBEdit1" << 1 << 1 << "paste" << QString(30, u'x')
            << QStringLiteral("a") + QString(22, u'x') + QStringLiteral("bc");
        // The cursor stands after the "5" with nothing selected, so the field is full and the new
        // letter has no character to replace.
        QTest::newRow("a letter typed into a full edit is refused")
            << "DBEdit2" << 3 << 1 << "key" << QStringLiteral("7") << QStringLiteral("5");
    }
    void limitCountsCharacters() {
        QFETCH(QString, control);
        QFETCH(int, column);
        QFETCH(int, cursor);
        QFETCH(QString, how);
        QFETCH(QString, input);
        QFETCH(QString, shown);
        auto* e = edit(control);
        e->setFocus();
        if (cursor < 0)
            e->selectAll();
        else
            e->setCursorPosition(cursor);
        if (how == QLatin1String("paste")) {
            QGuiApplication::clipboard()->setText(input);
            QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        } else {
            // Sends the input as one key event. QTest::keyClicks would send it one UTF-16 unit at
            // a time and so split an emoji into two events.
            QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, input, Qt::NoModifier);
        }
        QCOMPARE(e->text(), shown);
        view->post();
        // Comparing the stored value too makes sure the field accepts what the control let
        // through, so both count the limit alike.
        QCOMPARE(table->rows.at(0).at(column).toString(), shown);
    }

    // Follows the text through its three stages: in the control while typing, in the record once
    // the focus leaves, and in the table only after post. Until then the view stays in Edit and
    // the write count stays 0.
    void textGoesToTheRecordWhenTheFocusLeaves() {
        auto* name = edit(QStringLiteral("DBEdit1"));
        focusAtEnd(name);
        QTest::keyClicks(name, QStringLiteral("x"));
        QCOMPARE(fieldText("Name"), QStringLiteral("abc"));
        other()->setFocus(Qt::TabFocusReason);
        QCOMPARE(fieldText("Name"), QStringLiteral("abcx"));
        QCOMPARE(view->state(), DatasetState::Edit);
        QCOMPARE(table->writes, 0);
        view->post();
        QCOMPARE(table->rows.at(0).at(1).toString(), QStringLiteral("abcx"));
    }

    void windowLosingFocusDoesNotWriteTheText() {
        auto* name = edit(QStringLiteral("DBEdit1"));
        focusAtEnd(name);
        QTest::keyClicks(name, QStringLiteral("x"));
        // These are the reasons Qt gives when the whole window loses activation or a popup such as
        // the context menu opens. The user has not left the field, so the text must go on waiting
        // in the control.
        for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
            QFocusEvent out(QEvent::FocusOut, reason);
            QApplication::sendEvent(name, &out);
        }
        QCOMPARE(fieldText("Name"), QStringLiteral("abc"));
    }

    // The two texts reach the record by different ways: that of Name when the focus moves to the
    // memo, that of Q only because post collects what a focused control still holds.
    void everyControlsTextGoesToTheRecordBeforePost() {
        auto* name = edit(QStringLiteral("DBEdit1"));
        focusAtEnd(name);
        QTest::keyClicks(name, QStringLiteral("x"));
        focusAtEnd(memo());
        QTest::keyClicks(memo(), QStringLiteral("y"));
        QCOMPARE(fieldText("Q"), QStringLiteral("abc"));  // the memo still has the focus
        view->post();
        QCOMPARE(table->rows.at(0).at(1).toString(), QStringLiteral("abcx"));
        QCOMPARE(table->rows.at(0).at(2).toString(), QStringLiteral("abcy"));
        QCOMPARE(memo()->toPlainText(), QStringLiteral("abcy"));
    }

    void automaticSaveTakesTheTextBeforeMoving() {
        focusAtEnd(memo());
        QTest::keyClicks(memo(), QStringLiteral("y"));
        // Moving off a changed row posts it first. The memo's text must be taken before the move,
        // or "abcy" would be lost or end up in the second row.
        view->next();
        QCOMPARE(table->rows.at(0).at(2).toString(), QStringLiteral("abcy"));
        QCOMPARE(memo()->toPlainText(), QStringLiteral("second question"));
        QCOMPARE(view->state(), DatasetState::Browse);
    }

    void refusedValueKeepsTheFocusAndIsShown() {
        auto* score = edit(QStringLiteral("DBEdit4"));
        focusAtEnd(score);
        QTest::keyClicks(score, QStringLiteral("x"));
        // Leaving the control tries to write "x" into a number field. The refusal is shown in a
        // box, the field stays null as it was in the first row, and the focus is brought back to
        // the control.
        other()->setFocus(Qt::TabFocusReason);
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("Invalid value for field 'Score'")});
        QVERIFY(view->fieldByName(QStringLiteral("Score")).isNull());
        // Retried for a while, because the return of the focus may need a turn of the event loop.
        QTRY_COMPARE(QApplication::focusWidget(), score);
        // The text still waits for the record: a post refuses it the same way.
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError, view->post());
        QCOMPARE(view->state(), DatasetState::Edit);
        // A usable value replaces the refused text, and the same post now goes through, so the
        // refusal leaves neither the control nor the view stuck.
        score->selectAll();
        QTest::keyClicks(score, QStringLiteral("7"));
        view->post();
        QCOMPARE(table->rows.at(0).at(5).toDouble(), 7.0);
    }

    void escapePutsBackTheRecordsValue_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("edit") << "DBEdit1";
        QTest::newRow("memo") << "DBMemo1";
    }
    void escapePutsBackTheRecordsValue() {
        QFETCH(QString, name);
        QWidget* c = control<QWidget>(name);
        focusAtEnd(c);
        QTest::keyClicks(c, QStringLiteral("xy"));
        QTest::keyClick(c, Qt::Key_Escape);
        QCOMPARE(textOf(c), QStringLiteral("abc"));
        QCOMPARE(view->state(), DatasetState::Edit);
        // Leaving after Escape must not write the dropped text. The view stays in Edit but counts
        // as unmodified, so there is nothing to save.
        other()->setFocus(Qt::TabFocusReason);
        QVERIFY(!view->isModified());
    }

    // Under a hold the controls stay as they were until the last hold ends; then they follow
    // once, the view's mode too, also when a refused value ends the change half-way.
    void heldControlsFollowOnceWhenTheLastHoldEnds_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("shows");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("editing");  // DBEdit1 writable afterwards
        QTest::newRow("edit, set, post") << "post" << 1 << "held" << false;
        QTest::newRow("a refused value leaves the view editing")
            << "refused" << 1 << "held" << true;
        QTest::newRow("no change, no refresh") << "none" << 0 << "abc" << false;
    }
    void heldControlsFollowOnceWhenTheLastHoldEnds() {
        QFETCH(QString, change);
        QFETCH(int, shows);
        QFETCH(QString, shown);
        QFETCH(bool, editing);
        // Bound while the view is already open; its constructor then sets the count to zero, so
        // only refreshes caused by the test are counted.
        testing::RefreshCounter counter(source.get(), QStringLiteral("Name"));
        auto* label = control<ui::DataLabel>(QStringLiteral("DBText1"));
        const auto changeName = [&] {
            if (change == QLatin1String("none")) return;
            view->edit();
            view->fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("held"));
            // The refused value throws before post() is reached. The view is left in Edit with
            // Name already set to "held", which is why that row expects the new text and a
            // writable control.
            if (change == QLatin1String("refused"))
                view->fieldByName(QStringLiteral("Score")).setAsString(QStringLiteral("x"));
            view->post();
        };
        // In the refused case both holds are released while the exception unwinds, so the refresh
        // has happened by the time the handler runs. The two checks inside the block are reached
        // only when nothing is thrown.
        try {
            const ui::DataSource::Hold outer(*source);
            {
                const ui::DataSource::Hold inner(*source);
                changeName();
            }
            QCOMPARE(label->text(), QStringLiteral("abc"));  // the inner hold was not the last
            QCOMPARE(counter.shows, 0);
        } catch (const db::DatabaseError&) {
            // Fails the test if an error comes from a change that should have gone through.
            QCOMPARE(change, QStringLiteral("refused"));
        }
        // Beginning Edit, setting the field and posting would each give the controls something to
        // follow; under the hold they add up to one refresh, and to none if nothing changed.
        QCOMPARE(counter.shows, shows);
        QCOMPARE(counter.shown, shown);
        QCOMPARE(label->text(), shown);
        // Asks the QLineEdit base for its own flag, which here follows the view's mode: read-only
        // again in Browse after the post, writable while the refused change keeps the view in
        // Edit.
        QCOMPARE(!static_cast<QLineEdit*>(edit(QStringLiteral("DBEdit1")))->isReadOnly(), editing);
    }

    // Destroys things in the opposite order to cleanup(): the view while the source still points
    // at it, then the source while the controls are still bound. The edit must become empty and
    // then ignore keys, since there is no longer a view to put into Edit.
    void controlsOutliveTheirSourceAndView() {
        auto* name = edit(QStringLiteral("DBEdit1"));
        view.reset();
        QCOMPARE(name->text(), QString());
        source.reset();
        focusAtEnd(name);
        QTest::keyClicks(name, QStringLiteral("x"));
        QCOMPARE(name->text(), QString());
    }
};

QTEST_MAIN(BoundControlsTest)
#include "tst_bound_controls.moc"
