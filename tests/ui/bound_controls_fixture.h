// The window of the bound controls' tests (tst_bound_display, tst_bound_editing): over a view
// "Table1" of two rows kept in memory, with every kind of field (text, memo, number, read-only
// ones), an edit "DBEdit1" (Name), a memo "DBMemo1" (Q), edits "DBEdit2" (B1), "DBEdit3"
// (Nom) and "DBEdit4" (Score), a label "DBText1" (Name), a text block "DBMemo2" (Q) and a
// plain line edit "Other" to take the focus; the boxes shown are recorded, and the clipboard
// holds "zz".
//
// A test class derives from QObject and from this, calls setUp() from its init() and
// tearDown() from its cleanup(), and reaches the window through the members and helpers.
#pragma once

#include "memory_dataset.h"
#include "recording_presenter.h"
#include "ui/data_edit.h"
#include "ui/data_memo.h"
#include "ui/data_source.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <memory>

namespace zachet::testing {

class BoundControlsFixture {
protected:
    // Builds the window and makes it the active one; a failure fails the test.
    void setUp();
    void tearDown();

    std::shared_ptr<MemoryTable> table;
    std::unique_ptr<MemoryDataset> view;
    std::unique_ptr<ui::DataSource> source;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<RecordingPresenter> boxes;

    template <typename T>
    T* control(const QString& name) const {
        T* found = window->findChild<T*>(name);
        if (!found) qFatal("no control %s", qPrintable(name));
        return found;
    }
    ui::DataEdit* edit(const QString& name) const { return control<ui::DataEdit>(name); }
    ui::DataMemo* memo() const { return control<ui::DataMemo>(QStringLiteral("DBMemo1")); }
    QWidget* other() const { return control<QWidget>(QStringLiteral("Other")); }
    QString fieldText(const QString& name) const { return view->fieldByName(name).asString(); }

    static QString textOf(QWidget* w) {
        if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
        return qobject_cast<QPlainTextEdit*>(w)->toPlainText();
    }

    // Focuses `w` with its cursor at the end of its text.
    static void focusAtEnd(QWidget* w);

private:
    template <typename T>
    T* bind(const QString& name, const QString& field) {
        auto* c = new T(window.get());
        c->setObjectName(name);
        c->setDataSource(source.get());
        c->setDataField(field);
        return c;
    }
};

}  // namespace zachet::testing
