// A bound text block: the multi-line text of one field of the current row, shown as plain text
// on its parent's ground, for a memo that only shows a value (a question read from a query
// that cannot be changed). It wraps its text at its width, between words where it can and
// anywhere in a word too long for a line, and keeps what does not fit below its bottom edge:
// no border, no scroll bars, no focus, no selection. It never changes its field.
//
// It is a painted widget, not a text editor: setting a text stores it and asks for a repaint,
// so a block whose text stays the same, or that is hidden, costs nothing more. The text is
// laid out when it is painted.
#pragma once

#include "ui/field_link.h"

#include <QTextOption>
#include <QWidget>

namespace zachet::ui {

class DataTextBlock : public QWidget, private FieldLink::Control {
    Q_OBJECT
public:
    explicit DataTextBlock(QWidget* parent = nullptr);

    void setDataSource(DataSource* source) { m_link.setDataSource(source); }
    DataSource* dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    const QString& dataField() const { return m_link.fieldName(); }

    // The text shown: the field's display text, or empty without a field or row.
    const QString& text() const { return m_text; }

    // Pixels between the edges and the text, as a memo's document margin.
    static constexpr int kMargin = 1;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString controlText() const override { return m_text; }
    void showFieldText(const QString& text) override;
    void editingChanged() override {}

    QString m_text;
    QTextOption m_layout;
    FieldLink m_link;
};

}  // namespace zachet::ui
