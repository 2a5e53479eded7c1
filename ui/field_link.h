// The tie between one data-aware control and one field of the view behind a data source.
//
// The link keeps the control showing the field's display text of the current row, through
// every move, mode change and change of the field (hidden controls too, so that a program can
// read a value from them). It knows whether the control may change the field now (editing),
// begins Edit when the user is about to change it (automatic edit), remembers that the text
// was changed, and writes that text into the field when asked (focus leaving the control, and
// before every post and automatic save of the view).
//
// The field is looked up by name whenever it is needed: a view without persistent fields
// defines its fields anew each time it opens.
#pragma once

#include "database/field.h"
#include "ui/data_source.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace zachet::ui {

class FieldLink : public QObject {
    Q_OBJECT
public:
    // What a control offers its link.
    class Control {
    public:
        virtual ~Control() = default;
        virtual QString controlText() const = 0;
        // Shows `text` as the field's value; the link does not take this for the user's change.
        virtual void showFieldText(const QString& text) = 0;
        // Called whenever isEditing() or the field's size may have changed.
        virtual void editingChanged() = 0;
    };

    explicit FieldLink(Control& control, QObject* parent = nullptr);
    ~FieldLink() override;

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return m_source; }
    void setFieldName(const QString& name);
    const QString& fieldName() const { return m_fieldName; }
    // The control's own read-only setting: it then never changes its field.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    // The bound field, or nullptr (no data source, no view, no field of that name).
    db::Field* field() const;
    // True when the control could change its field at all: a field that is neither read-only
    // nor calculated, of a view that can be modified, and a control that is not read-only.
    bool canModify() const;
    // True when the control may change its field now: canModify() and the view in edit or
    // insert mode.
    bool isEditing() const;
    // The most characters the control may hold: the size of a text(n) field, else 0 (no limit).
    int maxLength() const;

    // Automatic edit, for a change the user is about to make: true when the control may change
    // its field afterwards. Begins Edit on a view in browse mode when the data source allows
    // it; false without a message when the field cannot be modified. An error of Edit itself
    // (the row locked by someone else) is shown in the standard error box, and gives false.
    bool beginEdit();
    // The control's text was changed by the user.
    void markModified();
    // Writes a changed text into the field. Throws what the field throws (an invalid number);
    // the text then stays marked as changed.
    void flush();
    // Shows the record's value again, dropping the change in the control.
    void reset();

private:
    void dataEvent();
    void fieldEvent(const db::Field* changed);

    Control& m_control;
    QPointer<DataSource> m_source;
    QString m_fieldName;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_showing = false;
    mutable int m_lastIndex = 0;  // where field() found the field last time
};

}  // namespace zachet::ui
