// Data-aware controls over a view, as they edit it: which keystrokes begin Edit by themselves,
// read-only views, fields and controls, the context menu, text limits, and when a control's
// text reaches the record. The window is bound_controls_fixture.h's.
#include "bound_controls_fixture.h"
#include "database/error.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>

using namespace zachet;
using db::DatasetState;

namespace {

// The tests name a control, but a synthetic mouse event has to go to the widget that would really
// receive it: the viewport of a scroll area such as the memo, or the control itself for a line
// edit.
QWidget* target(QWidget* control) {
    // A memo takes its mouse events on its viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) return area->viewport();
    return control;
}

}  // namespace

// The tests drive the fixture's controls with synthetic key, focus and menu events, then check
// three places in turn: the control's text, the view's record (fieldText) and the stored row in
// the table. Stored values are read by column position: 1 Name, 2 Q, 3 B1, 5 Score, 6 Code, 7
// Note. A change in the fixture's field order therefore breaks these checks. Name and Q of the
// first row both start as "abc", so one table of expectations serves the edit and the memo.
class BoundEditingTest : public QObject, protected testing::BoundControlsFixture {
    Q_OBJECT

    // Presses the key of the current row of keystrokes_data() in `w`, its cursor at the end.
    static void pressRowsKey(QWidget* w) {
        // QFETCH reads the running test's data row, so this helper works just in tests whose data
        // comes from keystrokes_data().
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        focusAtEnd(w);
        // The text is passed explicitly instead of being derived from the key, so a row can carry
        // a combination such as Alt+X, whose event has the text "x" and must still type nothing.
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
    }

    static QMenu* openContextMenu(QWidget* w) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                w->mapToGlobal(QPoint(2, 2)));
        // The event is delivered synchronously, so the menu must be shown without waiting in its
        // own loop; otherwise this call would not return. The menu is then the active popup, or
        // the result is null when none opened, which callers check first.
        QApplication::sendEvent(target(w), &event);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    static QAction* menuAction(QMenu* menu, const QString& name) {
        // Actions are found by object name, not by their visible text, so the lookup does not
        // depend on the language of the menu.
        for (QAction* a : menu->actions())
            if (a->objectName() == name) return a;
        return nullptr;
    }

private slots:
    // Qt Test runs init() and cleanup() around each data row as well as each plain test, so a
    // table made read-only or a replaced clipboard text does not reach the next row.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void keystrokes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("beginsEdit");
        QTest::addColumn<QString>("after");
        // The columns hold plain ints, so the modifiers are kept as int here and cast back in
        // pressRowsKey().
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
        // Beginning Edit and changing the text are separate expectations. Delete with the cursor
        // at the end, or Ctrl+X with nothing selected, begins Edit although the text stays "abc".
        // Ctrl+V appends the fixture's clipboard text: "abc" + "zz" gives "abczz".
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
        // Enter is where the two controls differ: in the line edit it leaves text and mode alone,
        // while in the memo it is a change of text, a new line, and so begins Edit. Ctrl+Enter
        // does so even though its event carries no text.
        const QList<Row> editOnly = {{"Enter", Qt::Key_Return, none, "\r", false, "abc"}};
        const QList<Row> memoOnly = {
            {"Enter", Qt::Key_Return, none, "\r", true, "abc\n"},
            {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", true, "abc\n"},
            {"Ctrl+Enter", Qt::Key_Return, ctrl, "", true, "abc\n"},
            {"Shift+Enter", Qt::Key_Return, shift, "\r", true, "abc\n"},
        };
        const auto add = [](const char* name, const QList<Row>& list) {
            // The control's name goes into the tag to keep the rows apart, since both lists
            // contain an "Enter" row.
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
        // The typed text is still in the control alone at this point; the record takes it when the
        // focus leaves or the view posts.
        QCOMPARE(fieldText(name == QLatin1String("DBEdit1") ? "Name" : "Q"), QStringLiteral("abc"));
        QVERIFY(boxes->boxes.isEmpty());
    }

    // A view that cannot be modified: no key begins Edit, none changes the text, nothing is said.
    void keystrokesOnReadOnlyView_data() { keystrokes_data(); }
    void keystrokesOnReadOnlyView() {
        QFETCH(QString, name);
        // The view asks the table for this flag whenever it needs it, so setting it after the view
        // was opened still counts.
        table->modifiable = false;
        QWidget* c = control<QWidget>(name);
        pressRowsKey(c);
        QCOMPARE(view->state(), DatasetState::Browse);
        // The "after" column does not apply here: whatever the row expects of a writable view, the
        // text must stay "abc".
        QCOMPARE(textOf(c), QStringLiteral("abc"));
        QVERIFY(boxes->boxes.isEmpty());
    }

    // A control bound to a read-only field cannot change, even while the view is being edited.
    void keystrokesOnReadOnlyField_data() { keystrokes_data(); }
    void keystrokesOnReadOnlyField() {
        QFETCH(QString, name);
        const QString field = name == QLatin1String("DBEdit1") ? "Code" : "Note";
        QWidget* c = control<QWidget>(name);
        if (auto* e = qobject_cast<ui::DataEdit*>(c)) e->setDataField(field);
        if (auto* m = qobject_cast<ui::DataMemo*>(c)) m->setDataField(field);
        // With the view already in Edit, its mode cannot be what stops the key; the refusal has to
        // come from the field being read-only.
        view->edit();
        pressRowsKey(c);
        QCOMPARE(textOf(c), QStringLiteral("abc"));
        // Leaving the control and then posting are the two moments when a control's text can reach
        // the record. Going through both before reading the stored row would reveal a change that
        // the control did not show.
        other()->setFocus();
        view->post();
        QCOMPARE(table->rows.at(0).at(name == QLatin1String("DBEdit1") ? 6 : 7).toString(),
                 QStringLiteral("abc"));
        QVERIFY(boxes->boxes.isEmpty());
    }

    void readOnlyControlNeverChanges() {
        auto* name = edit(QStringLiteral("DBEdit1"));
        // The control's own flag is tested in both modes: in Browse a key must not begin Edit, and
        // in Edit neither typing nor pasting may change the text. Clearing the flag makes typing
        // work again without rebinding.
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
        // The view is modifiable here, so the key does try to begin Edit, and it is the lock on
        // the row that fails.
        table->lockedElsewhere = true;
        auto* name = edit(QStringLiteral("DBEdit1"));
        focusAtEnd(name);
        QTest::keyClicks(name, QStringLiteral("x"));
        QCOMPARE(view->state(), DatasetState::Browse);
        QCOMPARE(name->text(), QStringLiteral("abc"));
        // The whole list is compared, so one keystroke must give exactly one box.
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
        // The undo history has to survive the post: "abc" becomes "abcx" and is stored, and
        // undoing then returns to "abc" and puts the view back into Edit.
        if (action == QLatin1String("edit-undo")) {
            // Something to undo in browse mode: a change typed and posted.
            QTest::keyClicks(c, QStringLiteral("x"));
            view->post();
            QCOMPARE(view->state(), DatasetState::Browse);
            QCOMPARE(textOf(c), QStringLiteral("abcx"));
        }
        // selectAll is a slot of both QLineEdit and QPlainTextEdit but not of their common base
        // QWidget, so it is called by name.
        if (action == QLatin1String("edit-cut")) QMetaObject::invokeMethod(c, "selectAll");
        QMenu* menu = openContextMenu(c);
        QVERIFY(menu);
        QAction* item = menuAction(menu, action);
        QVERIFY(item);
        QVERIFY(item->isEnabled());
        // Delete must be disabled in all three cases, even for the cut, where the whole text is
        // selected.
        QVERIFY(!menuAction(menu, QStringLiteral("edit-delete"))->isEnabled());
        item->trigger();
        menu->close();
        QCOMPARE(view->state(), DatasetState::Edit);
        QCOMPARE(textOf(c), after);
        // The clipboard held "zz" before, so finding "abc" shows that the cut copied the text as
        // well as removing it.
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

    void textFieldLimitsTheEdit() {
        auto* name = edit(QStringLiteral("DBEdit1"));
        name->setFocus();
        name->selectAll();
        // Thirty characters are typed over the selected text; the first 25, "a" to "y", fit and
        // the last five are refused.
        QTest::keyClicks(name, QStringLiteral("abcdefghijklmnopqrstuvwxyz1234"));
        QCOMPARE(name->text(), QStringLiteral("abcdefghijklmnopqrstuvwxy"));
        name->selectAll();
        QGuiApplication::clipboard()->setText(QString(40, u'Ж'));
        QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(name->text(), QString(25, u'Ж'));

        auto* weight = edit(QStringLiteral("DBEdit2"));
        weight->setFocus();
        weight->selectAll();
        // B1 holds one character: "7" replaces the selected "5", and "8" then finds the edit full.
        QTest::keyClicks(weight, QStringLiteral("78"));
        QCOMPARE(weight->text(), QStringLiteral("7"));
        view->post();
        QCOMPARE(table->rows.at(0).at(1).toString(), QString(25, u'Ж'));
        QCOMPARE(table->rows.at(0).at(3).toString(), QStringLiteral("7"));

        // A number field has no limit; rebinding takes the new field's size.
        QCOMPARE(edit(QStringLiteral("DBEdit4"))->characterLimit(), 0);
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
        // The input is 26 characters in 28 UTF-16 units. The 25 that fit take 26 units, so a limit
        // counted in units would cut the last emoji in half.
        QTest::newRow("emoji pasted into the last character of 25")
            << "DBEdit1" << 1 << -1 << "paste" << QString(24, u'a') + emoji + emoji
            << QString(24, u'a') + emoji;
        // "abc" leaves room for 25 - 3 = 22 characters. Of the 30 pasted, 22 go in after "a", and
        // "bc" stays behind them: 1 + 22 + 2 = 25.
        QTest::newRow("pasted in the middle keeps the text after the cursor")
            << "DBEdit1" << 1 << 1 << "paste" << QString(30, u'x')
            << QStringLiteral("a") + QString(22, u'x') + QStringLiteral("bc");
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
            // keyClicks() sends one event per UTF-16 unit and would split an emoji into two
            // halves; a single event has to carry both.
            QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, input, Qt::NoModifier);
        }
        QCOMPARE(e->text(), shown);
        view->post();
        QCOMPARE(table->rows.at(0).at(column).toString(), shown);
    }

    void textGoesToTheRecordWhenTheFocusLeaves() {
        auto* name = edit(QStringLiteral("DBEdit1"));
        focusAtEnd(name);
        QTest::keyClicks(name, QStringLiteral("x"));
        QCOMPARE(fieldText("Name"), QStringLiteral("abc"));
        other()->setFocus(Qt::TabFocusReason);
        QCOMPARE(fieldText("Name"), QStringLiteral("abcx"));
        QCOMPARE(view->state(), DatasetState::Edit);
        // Leaving the control fills the record being edited, not the stored row; that is written
        // by the post below.
        QCOMPARE(table->writes, 0);
        view->post();
        QCOMPARE(table->rows.at(0).at(1).toString(), QStringLiteral("abcx"));
    }

    void windowLosingFocusDoesNotWriteTheText() {
        auto* name = edit(QStringLiteral("DBEdit1"));
        focusAtEnd(name);
        QTest::keyClicks(name, QStringLiteral("x"));
        // In both cases the control remains the one the user returns to, after switching windows
        // or closing a popup, so its text must stay pending. The events are sent directly to test
        // the reason alone, without moving the real focus.
        for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
            QFocusEvent out(QEvent::FocusOut, reason);
            QApplication::sendEvent(name, &out);
        }
        QCOMPARE(fieldText("Name"), QStringLiteral("abc"));
    }

    void everyControlsTextGoesToTheRecordBeforePost() {
        auto* name = edit(QStringLiteral("DBEdit1"));
        focusAtEnd(name);
        QTest::keyClicks(name, QStringLiteral("x"));
        // Moving to the memo hands over the edit's text by the loss of focus, which leaves the
        // memo's text as the one that the post itself must collect.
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
        // The order matters: the memo's text must enter the record, the row must be saved, and the
        // view may move after that. Otherwise "abcy" would be lost or end up in the second row.
        view->next();
        QCOMPARE(table->rows.at(0).at(2).toString(), QStringLiteral("abcy"));
        QCOMPARE(memo()->toPlainText(), QStringLiteral("second question"));
        QCOMPARE(view->state(), DatasetState::Browse);
    }

    void refusedValueKeepsTheFocusAndIsShown() {
        auto* score = edit(QStringLiteral("DBEdit4"));
        focusAtEnd(score);
        // The edit accepts "x" although Score is a number; the value is checked when it is handed
        // to the record, here as the focus leaves.
        QTest::keyClicks(score, QStringLiteral("x"));
        other()->setFocus(Qt::TabFocusReason);
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("Invalid value for field 'Score'")});
        QVERIFY(view->fieldByName(QStringLiteral("Score")).isNull());
        // The check is retried while events run, because the focus may come back to the control
        // later than the call that moved it away.
        QTRY_COMPARE(QApplication::focusWidget(), score);
        // The text still waits for the record: a post refuses it the same way.
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError, view->post());
        QCOMPARE(view->state(), DatasetState::Edit);
        // Selecting everything lets "7" replace the refused "x"; the next post then succeeds,
        // which shows that a refusal does not leave the control or the view stuck.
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
        // Escape gives up the control's text, not the view's Edit mode, which the first typed
        // letter began.
        QCOMPARE(view->state(), DatasetState::Edit);
        // Leaving the control would hand over any text still pending; the record staying
        // unmodified shows that Escape dropped "xy" for good.
        other()->setFocus(Qt::TabFocusReason);
        QVERIFY(!view->isModified());
    }
};

// The class has Q_OBJECT inside a .cpp, so its generated moc code must be included below, after
// the class definition.
QTEST_MAIN(BoundEditingTest)
#include "tst_bound_editing.moc"
