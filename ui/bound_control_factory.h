// Making a bound control in one step: what every window does for each of its bound edits,
// memos, text blocks and labels.
#pragma once

#include "ui/data_source.h"

#include <QRect>
#include <QString>
#include <QWidget>

namespace zachet::ui {

// A new `Control` (a bound edit, memo, text block or label) on `parent`, named `name`, placed at
// `geometry` and bound to `field` of `source`. A null `source` leaves it unbound until a data
// source is set later. `parent` owns the control.
template <class Control>
Control* boundControl(QWidget* parent, const QString& name, const QString& field,
                      const QRect& geometry, DataSource* source = nullptr) {
    auto* control = new Control(parent);
    control->setObjectName(name);
    control->setGeometry(geometry);
    control->setDataSource(source);
    control->setDataField(field);
    return control;
}

}  // namespace zachet::ui
