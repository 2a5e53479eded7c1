// A bound label: shows one field of the current row as plain text and follows every move and
// change. It never changes the field.
#pragma once

#include "ui/field_link.h"

#include <QLabel>

namespace zachet::ui {

class DataLabel : public QLabel, private FieldLink::Control {
    Q_OBJECT
public:
    explicit DataLabel(QWidget* parent = nullptr);

    void setDataSource(DataSource* source) { m_link.setDataSource(source); }
    DataSource* dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    const QString& dataField() const { return m_link.fieldName(); }

private:
    QString controlText() const override { return text(); }
    void showFieldText(const QString& text) override { setText(text); }
    void editingChanged() override {}

    FieldLink m_link;
};

}  // namespace zachet::ui
