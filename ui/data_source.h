// A data source: what data-aware controls are bound to, standing between them and one view.
//
// It passes on the view's notifications, begins Edit for a control that is about to change
// its field (when automatic edit is on), and hands every bound control's pending text to the
// record before the view posts or saves automatically (it is the view's RecordEditor).
// The view is not owned; either may be destroyed first.
#pragma once

#include "database/dataset.h"

#include <QObject>
#include <QPointer>
#include <vector>

namespace zachet::ui {

class FieldLink;

class DataSource : public QObject, public db::RecordEditor {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr);
    ~DataSource() override;

    void setDataSet(db::Dataset* dataset);
    db::Dataset* dataSet() const { return m_dataset; }

    // Typing into a bound control of a view in browse mode begins Edit by itself. On by default.
    void setAutoEdit(bool on) { m_autoEdit = on; }
    bool autoEdit() const { return m_autoEdit; }

    // For FieldLink: the links whose text goes into the record before a post.
    void attachLink(FieldLink* link);
    void detachLink(FieldLink* link);

signals:
    // The view was replaced, opened or closed, or changed mode.
    void stateChanged();
    // The current row moved or was read again.
    void recordChanged();
    void fieldChanged(const zachet::db::Field* field);

private:
    void flushToRecord() override;

    QPointer<db::Dataset> m_dataset;
    bool m_autoEdit = true;
    std::vector<FieldLink*> m_links;
};

}  // namespace zachet::ui
