// A bound control that counts how often its link shows the field: how many times the controls
// bound to a data source are refreshed by what the view does.
#pragma once

#include "ui/data_source.h"
#include "ui/field_link.h"

#include <QString>

namespace zachet::testing {

class RefreshCounter final : private ui::FieldLink::Control {
public:
    RefreshCounter(ui::DataSource* source, const QString& field) {
        m_link.setDataSource(source);
        m_link.setFieldName(field);
        shows = 0;
    }

    QString shown;  // the field's text as last shown
    int shows = 0;  // refreshes since the counter was bound

private:
    QString controlText() const override { return shown; }
    void showFieldText(const QString& text) override {
        shown = text;
        ++shows;
    }
    void editingChanged() override {}

    ui::FieldLink m_link{*this};
};

}  // namespace zachet::testing
